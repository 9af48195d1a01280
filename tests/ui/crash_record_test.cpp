#include "ui/crash_record.h"

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/core/user_defaults.h"
#include "platform/system/bundle_info.h"
#include "platform/system/device_info.h"
#include "tests/basics/app_home.h"
#include "ui/device_data_library.h"

namespace {

using app_testing::AppHome;

std::optional<core::Value> storedRecord() {
  return core::UserDefaults::standard()->dictionaryForKey(std::string(ZVCrashRecord::kCrashKey));
}

TEST(CrashRecord, InfoNamesTheExceptionItsReasonAndItsStack) {
  const core::Value record = ZVCrashRecord::crashInfo(
      "std::runtime_error", "disk full", {"0 tavrillon main", "1 libc start"}, core::Date{1.5e9});
  EXPECT_EQ(record["info"],
            "========错误信息========\nname:std::runtime_error\nreason:\ndisk full\n"
            "callStackSymbols:\n0 tavrillon main\n1 libc start");
  EXPECT_EQ(record["time"], 1.5e9);
  ASSERT_TRUE(record["time"].is_number_float());
  EXPECT_EQ(record.size(), 2u);
}

TEST(CrashRecord, EachRecordReplacesTheLastOne) {
  AppHome home;
  EXPECT_FALSE(storedRecord());
  ZVCrashRecord::recordCrashInfo(ZVCrashRecord::crashInfo("first", "a", {}, core::Date{10}));
  ZVCrashRecord::recordCrashInfo(ZVCrashRecord::crashInfo("second", "b", {}, core::Date{20}));
  const auto record = storedRecord();
  ASSERT_TRUE(record);
  EXPECT_EQ((*record)["time"], 20.0);
  EXPECT_NE((*record)["info"].get<std::string>().find("name:second\nreason:\nb\n"),
            std::string::npos);
}

TEST(CrashRecordDeathTest, InstalledHandlerRecordsAnUncaughtExceptionBeforeTheProgramEnds) {
  // The child is a new process of its own: a forked copy of this one, whose other threads may
  // hold the allocator's lock at the fork, can hang before it gets to crash.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child runs this test again from its start; its environment already names the data
  // directory the parent reads the record from.
  static constexpr const char* kChildMark = "TAV_CRASH_RECORD_CHILD";
  std::optional<AppHome> home;
  if (!std::getenv(kChildMark)) home.emplace();
  const core::testing::ScopedEnv mark(kChildMark, "1");
  EXPECT_DEATH(
      {
        ZVCrashRecord::startRecord();
        ZVCrashRecord::startRecord();  // installing twice still ends the program
        // Nothing catches an exception that leaves a thread's function.
        std::thread([] { throw std::out_of_range("index 7 of 3"); }).join();
      },
      "");
  // The child wrote the store's file; read it as a new process would.
  AppHome::restartProcess();
  const auto record = storedRecord();
  ASSERT_TRUE(record);
  const std::string info = (*record)["info"].get<std::string>();
  EXPECT_EQ(info.rfind("========错误信息========\nname:std::out_of_range\nreason:\nindex 7 of 3\n"
                       "callStackSymbols:\n",
                       0),
            0u)
      << info;
  EXPECT_GT((*record)["time"].get<double>(), 1.6e9);
}

TEST(CrashRecord, TimestampTextIsFormattedWithTheGivenPattern) {
  // Noon UTC keeps the calendar day in every zone from -11 to +11 hours.
  EXPECT_EQ(ZVCrashRecord::backStringWithFormatString("yyyy-MM-dd", "1704110400"), "2024-01-01");
  EXPECT_EQ(ZVCrashRecord::backStringWithFormatString("yyyy-MM-dd", "1704110400.75"), "2024-01-01");
  // Text that holds no number reads as the start of 1970.
  EXPECT_EQ(ZVCrashRecord::backStringWithFormatString("yyyy-MM-dd HH:mm", "not a time"),
            ZVCrashRecord::backStringWithFormatString("yyyy-MM-dd HH:mm", "0"));
}

TEST(CrashRecord, EnvironmentListsVersionsSystemAndModel) {
  sys::BundleInfo::setInfoDictionaryForTesting(
      core::Value{{"CFBundleShortVersionString", "2.4.0"}, {"CFBundleVersion", "311"}});
  sys::DeviceFacts facts;
  facts.systemVersion = "17.5";
  sys::DeviceInfo::setFactsForTesting(facts);
  const std::string model = ZVDeviceDataLibrery::sharedLibrery().getDiviceName().value_or("");
  EXPECT_EQ(ZVCrashRecord::envirDetailInfo(),
            "verion:2.4.0\nbuildVerion:311\n手机系统版本:17.5\n手机型号:" + model);
  EXPECT_EQ(ZVCrashRecord::currentModel(), model);

  sys::BundleInfo::setInfoDictionaryForTesting(core::Value::object());
  EXPECT_EQ(ZVCrashRecord::envirDetailInfo(),
            "verion:\nbuildVerion:\n手机系统版本:17.5\n手机型号:" + model);
  sys::BundleInfo::setInfoDictionaryForTesting(std::nullopt);
  sys::DeviceInfo::setFactsForTesting(std::nullopt);
}

}  // namespace
