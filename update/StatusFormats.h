#pragma once

#include <wx/translation.h>

// The status texts that the update makes with a format. The update reports them in English, as
// the session log keeps them; the window finds the format again in a text to show it in the
// owner's language. Texts without a format are marked where they are made.
namespace StatusFormat {

inline constexpr char kFileTooBig[] =
    wxTRANSLATE("Error: File is too big! Memory is only %llu KB.");
inline constexpr char kEraseFailed[] = wxTRANSLATE("Erase sector %u failed");
inline constexpr char kNotConnected[] = wxTRANSLATE("ERROR: No %s connected.");
inline constexpr char kUpdateFailed[] =
    wxTRANSLATE("ERROR: Update seems to have failed. %s has version %d, build %d");
inline constexpr char kDisconnected[] = wxTRANSLATE("%s disconnected.");
inline constexpr char kConnectPrompt[] = wxTRANSLATE("Please connect your %s to the USB port.");
inline constexpr char kLostContact[] = wxTRANSLATE("ERROR: Lost contact with %s.");
inline constexpr char kNoVersion[] =
    wxTRANSLATE("Connected, but unable to get %s version and build.");
inline constexpr char kCurrentOS[] = wxTRANSLATE("Your current OS is %s.");

inline constexpr const char* kAll[] = {kFileTooBig,   kEraseFailed,  kNotConnected,
                                       kUpdateFailed, kDisconnected, kConnectPrompt,
                                       kLostContact,  kNoVersion,    kCurrentOS};

}  // namespace StatusFormat
