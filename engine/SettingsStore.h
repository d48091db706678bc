#pragma once
// The settings of both programs: named values under one key of the current
// user's registry. Each call opens the key, does one thing and closes it;
// there is no cache, so another program's writes show at the next read.
#include <functional>
#include <string>

// Key of the settings and the class string it is created with.
inline constexpr const char* kSettingsKey = "Software\\VEXALab\\ZUmo3";
inline constexpr const char* kSettingsKeyClass = "config";

// Store a 4-byte integer. A write that fails is lost, and the first one of
// a run is reported (see SetSettingsFailureReport).
void RegWriteInt(const char* name, int value);
// Store the text up to its first zero character, with one terminating zero.
void RegWriteString(const char* name, const std::string& value);

// A setting that is not stored comes back at the next start as if never
// set (the author dialog at every start), so the first write that fails is
// told, once: report gets a text that says the settings cannot be stored,
// where and why. Installing a report starts counting anew.
void SetSettingsFailureReport(std::function<void(const std::string& text)> report);

// The stored value, or defaultValue when the key or the value is missing or
// the value is longer than 4 bytes. Whatever its type, a value of at most 4
// bytes is read as a little-endian integer; a shorter one is zero-extended.
// Reading never creates anything.
int RegReadInt(const char* name, int defaultValue);
// The stored bytes up to the first zero (never beyond the stored length),
// or defaultValue when the key or the value is missing or the value does
// not fit in 1024 bytes.
std::string RegReadString(const char* name, const std::string& defaultValue);
