#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

// The seed corpora of the fuzz targets, made by the project's own writers: the message classes,
// the package builder, the simulated Lumaro and the tests' INF fixture.
namespace Fuzz::Seeds {

// Writes one seed: corpus/<target>/<name>.
void Save(const std::filesystem::path& corpus, const std::string& target, const std::string& name,
          std::span<const uint8_t> input);

// frame_receive: every message of the three sets in both body forms (IT in versions 0 to 4), and
// whole updates that reach "Update completed successfully.".
void WriteFrameSeeds(const std::filesystem::path& corpus);
// device_query: the simulated Lumaro's answers.
void WriteDeviceQuerySeeds(const std::filesystem::path& corpus);
// package: the small package, and each of the builder's damages done to it.
void WritePackageSeeds(const std::filesystem::path& corpus);
// driver_inf and driver_date: INF files of the driver package, and their DriverVer values.
void WriteDriverSeeds(const std::filesystem::path& corpus);
// bit_stream and seven_bit_stream: scripts that read frames field by field.
void WriteStreamSeeds(const std::filesystem::path& corpus);
// capture_read: the beginnings of the captures in tests/captures.
void WriteCaptureSeeds(const std::filesystem::path& corpus);

}  // namespace Fuzz::Seeds
