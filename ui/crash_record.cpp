#include "ui/crash_record.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <typeinfo>

#include "platform/core/date_formatter.h"
#include "platform/core/user_defaults.h"
#include "platform/system/bundle_info.h"
#include "platform/system/device_info.h"
#include "ui/device_data_library.h"

namespace {

constexpr std::string_view kCrashInfoFormat =
    "========错误信息========\nname:%@\nreason:\n%@\ncallStackSymbols:\n%@";

std::terminate_handler previousHandler = nullptr;

std::string demangled(const char* name) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> out(
      abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
  return status == 0 && out ? std::string(out.get()) : std::string(name);
}

std::vector<std::string> callStackSymbols() {
  void* frames[128];
  const int count = backtrace(frames, 128);
  std::vector<std::string> out;
  std::unique_ptr<char*, decltype(&std::free)> symbols(backtrace_symbols(frames, count),
                                                       &std::free);
  if (!symbols) return out;
  for (int i = 0; i < count; ++i) out.emplace_back(symbols.get()[i]);
  return out;
}

[[noreturn]] void uncaughtExceptionHandler() {
  if (std::exception_ptr current = std::current_exception()) {
    const std::type_info* type = abi::__cxa_current_exception_type();
    std::string name = type ? demangled(type->name()) : "unknown";
    std::string reason;
    try {
      std::rethrow_exception(current);
    } catch (const std::exception& e) {
      reason = e.what();
    } catch (...) {
    }
    ZVCrashRecord::recordCrashInfo(
        ZVCrashRecord::crashInfo(name, reason, callStackSymbols(), core::Date::now()));
  }
  if (previousHandler) previousHandler();
  std::abort();
}

std::string joined(const std::vector<std::string>& lines, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) out += separator;
    out += lines[i];
  }
  return out;
}

}  // namespace

void ZVCrashRecord::startRecord() {
  std::terminate_handler previous = std::set_terminate(uncaughtExceptionHandler);
  // Installing twice must not make the handler its own predecessor.
  if (previous != uncaughtExceptionHandler) previousHandler = previous;
}

void ZVCrashRecord::recordCrashInfo(const core::Value& info) {
  core::UserDefaults::standard()->set(std::string(kCrashKey), info);
  // The process ends right after this: the record must be on disk before it does.
  core::UserDefaults::standard()->flush();
}

void ZVCrashRecord::showCrashInfo() {
  showCrashInfoWithMoreInfo(std::nullopt);
}

void ZVCrashRecord::showCrashInfoWithMoreInfo(const std::optional<core::Value>& moreInfo) {
  (void)moreInfo;
}

std::string ZVCrashRecord::backStringWithFormatString(const std::string& format,
                                                      std::string_view timestampString) {
  const std::string text(timestampString);
  char* end = nullptr;
  double seconds = std::strtod(text.c_str(), &end);
  if (end == text.c_str()) seconds = 0;
  core::DateFormatter formatter;
  formatter.setDateFormat(format);
  return formatter.stringFromDate(core::Date{seconds});
}

std::string ZVCrashRecord::envirDetailInfo() {
  const std::vector<std::string> lines = {
      "verion:" + sys::BundleInfo::string("CFBundleShortVersionString").value_or(""),
      "buildVerion:" + sys::BundleInfo::string("CFBundleVersion").value_or(""),
      "手机系统版本:" + sys::DeviceInfo::systemVersion(),
      "手机型号:" + currentModel(),
  };
  return joined(lines, "\n");
}

std::string ZVCrashRecord::currentModel() {
  return ZVDeviceDataLibrery::sharedLibrery().getDiviceName().value_or("");
}

core::Value ZVCrashRecord::crashInfo(std::string_view name, std::string_view reason,
                                     const std::vector<std::string>& callStackSymbols,
                                     core::Date time) {
  const std::string stack = joined(callStackSymbols, "\n");
  const std::string_view fields[] = {name, reason, stack};
  std::string info;
  std::size_t from = 0, field = 0;
  for (std::size_t at; (at = kCrashInfoFormat.find("%@", from)) != std::string_view::npos;
       from = at + 2) {
    info.append(kCrashInfoFormat.substr(from, at - from));
    info.append(fields[field++]);
  }
  info.append(kCrashInfoFormat.substr(from));
  core::Value record = core::Value::object();
  record["info"] = info;
  record["time"] = time.secondsSince1970;
  return record;
}
