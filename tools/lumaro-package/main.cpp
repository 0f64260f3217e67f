// lumaro-package: builds the stand-in firmware package and describes packages.
#include "tools/builder/Damage.h"
#include "tools/builder/PackageBuilder.h"
#include "tools/lumaro-package/Describe.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

// A wrong command line, or a plan that the format cannot hold (both std::invalid_argument), exits
// with 2; any other failure, such as file I/O, exits with 1.
constexpr int kUsageError = 2;
constexpr int kFailure = 1;

void PrintUsage(std::ostream& out)
{
    // The damage list comes from DamageNames, so it always matches the kinds that FindDamage can
    // look up by name.
    out << "usage: lumaro-package build -o FILE [--os-version N] [--os-build N] [--damage KIND]\n"
           "       lumaro-package describe FILE\n"
           "\n"
           "build writes the stand-in firmware package: an OS image (version 166 and build 2934\n"
           "unless told otherwise) and a second image, version 52 build 108.\n"
           "damage kinds:\n";
    for (const PackageBuilder::DamageName& entry : PackageBuilder::DamageNames())
        out << "  " << std::left << std::setw(20) << entry.name << entry.effect << "\n";
}

uint16_t ParseU16(std::string_view option, std::string_view text)
{
    unsigned value = 0;
    // from_chars takes no sign and no leading space. The end check rejects trailing text such as
    // "12x", and the bound rejects values such as 70000.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value > UINT16_MAX)
        throw std::invalid_argument(std::string(option) +
                                    " takes a number from 0 to 65535, not \"" + std::string(text) +
                                    "\"");
    return static_cast<uint16_t>(value);
}

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    // trunc empties an existing file first, so a shorter package leaves none of the old bytes at
    // its end.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffered bytes, so a failed final write shows in the stream state
    // checked next.
    file.close();
    if (!file) {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);  // leave no half-written package behind
        throw std::runtime_error("cannot write " + path.string());
    }
}

std::vector<uint8_t> ReadFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error("cannot open " + path.string());
    // istreambuf_iterator reads every byte as it is, with no whitespace skipping, and the binary
    // mode keeps newlines untranslated.
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file),
                               std::istreambuf_iterator<char>()};
    if (file.bad())
        throw std::runtime_error("cannot read " + path.string());
    return bytes;
}

int Build(const std::vector<std::string_view>& args)
{
    std::optional<std::filesystem::path> output;
    uint16_t version = 166;
    uint16_t build = 2934;
    PackageBuilder::Damage damage = PackageBuilder::Damage::None;
    // Arguments come in option and value pairs, and an option given last has no value and is
    // rejected. A repeated option keeps its last value.
    for (size_t i = 0; i < args.size(); i += 2) {
        if (i + 1 == args.size())
            throw std::invalid_argument(std::string(args[i]) + " needs a value");
        const std::string_view option = args[i];
        const std::string_view value = args[i + 1];
        if (option == "-o") {
            output = value;
        } else if (option == "--os-version") {
            version = ParseU16(option, value);
        } else if (option == "--os-build") {
            build = ParseU16(option, value);
        } else if (option == "--damage") {
            const auto found = PackageBuilder::FindDamage(value);
            if (!found)
                throw std::invalid_argument("unknown damage kind \"" + std::string(value) + "\"");
            damage = *found;
        } else {
            throw std::invalid_argument("unknown option " + std::string(option));
        }
    }
    if (!output)
        throw std::invalid_argument("build needs -o FILE");
    // The plan is built and damaged before WriteFile opens anything, so a plan that throws leaves
    // the output path untouched.
    WriteFile(*output,
              PackageBuilder::BuildDamaged(PackageBuilder::DefaultPlan(version, build), damage));
    return 0;
}

int Describe(const std::vector<std::string_view>& args)
{
    if (args.size() != 1)
        throw std::invalid_argument("describe takes one FILE");
    DescribePackage(std::cout, ReadFile(args[0]));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // argv[0] is the program's own name and is skipped.
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        // With no arguments at all, the usage goes to stderr with exit code 2; an explicit --help
        // or -h prints to stdout and succeeds.
        PrintUsage(args.empty() ? std::cerr : std::cout);
        return args.empty() ? kUsageError : 0;
    }
    // rest holds only the command's own arguments, without the command word.
    const std::vector<std::string_view> rest(args.begin() + 1, args.end());
    try {
        if (args[0] == "build")
            return Build(rest);
        if (args[0] == "describe")
            return Describe(rest);
        std::cerr << "lumaro-package: unknown command \"" << args[0] << "\"\n";
        PrintUsage(std::cerr);
        return kUsageError;
    } catch (const std::invalid_argument& error) {
        std::cerr << "lumaro-package: " << error.what() << "\n";
        return kUsageError;
    } catch (const std::exception& error) {
        std::cerr << "lumaro-package: " << error.what() << "\n";
        return kFailure;
    }
}
