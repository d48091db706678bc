/*
 * Stores settings as raw byte values under one registry key, opening the key afresh on each call.
 * Integers go out as four little-endian bytes and text as its bytes up to the first zero plus one
 * zero; reads rebuild these and fall back to the caller's default. Failed writes share one report
 * state, which tells only the first failure after a report is installed.
 */
#include "engine/SettingsStore.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/registry/Registry.h"

namespace {

constexpr size_t kIntSize = 4;
constexpr size_t kStringBufferSize = 1024;

std::optional<registry::Value> ReadValue(const char* name) {
  if (!name) return std::nullopt;
  auto key = registry::Key::Open(kSettingsKey);
  if (!key) return std::nullopt;
  return key->Query(name);
}

struct TFailureReport {
  std::function<void(const std::string&)> Report;
  bool Told = false;
};

TFailureReport& FailureReport() {
  static TFailureReport report;
  return report;
}

void TellNotStored(int error) {
  TFailureReport& failure = FailureReport();
  if (failure.Told || !failure.Report) return;
  // Told is set before the report runs, so a write made from inside the report is not told again.
  failure.Told = true;
  failure.Report("The settings cannot be stored in " + registry::Key::FilePathOf(kSettingsKey) + ": " +
                 std::strerror(error) + ".");
}

void WriteValue(const char* name, registry::Value value) {
  if (!name) return;
  auto key = registry::Key::Create(kSettingsKey, kSettingsKeyClass);
  if (!key || !key->Set(name, value)) TellNotStored(errno);
}

}  // namespace

void SetSettingsFailureReport(std::function<void(const std::string& text)> report) {
  FailureReport() = {std::move(report), false};
}

void RegWriteInt(const char* name, int value) {
  const auto u = static_cast<unsigned>(value);
  std::string bytes(kIntSize, '\0');
  // Lowest byte first: -2 is 0xFFFFFFFE and is stored as FE FF FF FF.
  for (size_t i = 0; i < kIntSize; ++i) bytes[i] = static_cast<char>(u >> (8 * i));
  WriteValue(name, {registry::kDword, std::move(bytes)});
}

void RegWriteString(const char* name, const std::string& value) {
  std::string bytes(value.c_str());  // up to the first zero
  bytes += '\0';
  WriteValue(name, {registry::kString, std::move(bytes)});
}

int RegReadInt(const char* name, int defaultValue) {
  auto value = ReadValue(name);
  if (!value || value->data.size() > kIntSize) return defaultValue;
  unsigned u = 0;
  for (size_t i = 0; i < value->data.size(); ++i)
    u |= unsigned(static_cast<unsigned char>(value->data[i])) << (8 * i);
  return static_cast<int>(u);
}

std::string RegReadString(const char* name, const std::string& defaultValue) {
  auto value = ReadValue(name);
  if (!value || value->data.size() > kStringBufferSize) return defaultValue;
  const std::string& bytes = value->data;
  // With no zero, find gives npos and min caps it at the size, so all the bytes come back.
  return bytes.substr(0, std::min(bytes.find('\0'), bytes.size()));
}
