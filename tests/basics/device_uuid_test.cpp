/*
 * Checks how deviceUUID() chooses between the keychain item, the vendor identifier and a random
 * UUID, and when it writes its choice back. The tests run against a fresh AppHome and steer the
 * outcome from outside: they switch the vendor identifier off or renew it, fail single keychain
 * operations through a hook, or plant an item by hand. After that they compare the returned text
 * with the stored object and, in some tests, with the log lines. An AppHome has to exist before
 * the keychain is fetched, because its constructor resets the standard one.
 */
#include "basics/device_uuid.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/system/keyed_archiver.h"
#include "platform/system/uuid.h"
#include "platform/system/vendor_identifier.h"
#include "tests/basics/app_home.h"

namespace {

using app_testing::AppHome;

constexpr const char* kSaved = "Tavrillon_:存储成功";
constexpr const char* kNotSaved = "Tavrillon_:存储失败";

// Holds a fresh home for each test. Two tests build another AppHome inside their loop, so that an
// item stored by one case can't answer for the next.
class DeviceUUID : public ::testing::Test {
 protected:
  // The switch is global to the process, so it is put back here, which also happens when an
  // assertion ends a test early.
  void TearDown() override { sys::setIdentifierForVendorAvailableForTesting(true); }

  // Gives no value both for a failed load and for a load without an object, so a test can't tell
  // the two apart by this alone.
  static std::optional<core::Value> storedObject() {
    auto loaded = Tavrillon_UUID_QX::load(Tavrillon_UUID_QX::kKey);
    return loaded.status == keychain::Status::success ? loaded.value : std::nullopt;
  }

  // Compares whole lines, so a line that merely contains the text doesn't count.
  static int count(const core::LogCapture& log, const std::string& line) {
    int n = 0;
    for (const auto& l : log.lines()) n += l == line;
    return n;
  }

  AppHome home_;
};

TEST_F(DeviceUUID, FirstCallStoresTheVendorIdentifierAndLaterStartsKeepIt) {
  const auto vendor = sys::identifierForVendor();
  ASSERT_TRUE(vendor);
  core::LogCapture log;
  const std::string first = Tavrillon_UUID_QX::deviceUUID();
  EXPECT_EQ(first, *vendor);
  EXPECT_EQ(storedObject(), core::Value(first));
  EXPECT_EQ(count(log, kSaved), 1);
  EXPECT_EQ(count(log, "Tavrillon_: UUID = " + first), 1);

  EXPECT_EQ(Tavrillon_UUID_QX::deviceUUID(), first);
  AppHome::restartProcess();
  EXPECT_EQ(Tavrillon_UUID_QX::deviceUUID(), first);
  // Three calls, one of them after a restart, log the identifier three times but the save just
  // once: the later two found the stored item.
  EXPECT_EQ(count(log, kSaved), 1);
  EXPECT_EQ(count(log, "Tavrillon_: UUID = " + first), 3);
}

TEST_F(DeviceUUID, SurvivesRemovalOfTheAppsDataAndANewVendorIdentifier) {
  const std::string before = Tavrillon_UUID_QX::deviceUUID();
  // A marker in the defaults; its absence further down proves that the removal really took place.
  core::UserDefaults::standard()->set("qxs_coldCount", core::Value(5));

  home_.removeAppData();
  sys::resetIdentifierForVendorForTesting();  // a reinstall gets a new vendor identifier
  ASSERT_FALSE(core::UserDefaults::standard()->hasKey("qxs_coldCount"));
  // Without a changed vendor identifier the last check would also pass if deviceUUID() had simply
  // asked for it again.
  ASSERT_NE(sys::identifierForVendor(), before);

  EXPECT_EQ(Tavrillon_UUID_QX::deviceUUID(), before);
}

// A read that fails is not the same as an item that is absent. Treating it as absent would
// overwrite the identifier for good after a passing keychain error.
TEST_F(DeviceUUID, AFailedReadNeitherReplacesTheStoredItemNorGivesAnEmptyIdentifier) {
  const keychain::Status failures[] = {keychain::Status::readFailed,
                                       keychain::Status::badParameter};
  for (auto failure : failures) {
    SCOPED_TRACE(std::string(keychain::describe(failure)));
    AppHome home;
    ASSERT_TRUE(Tavrillon_UUID_QX::save(core::Value("11111111-2222-4333-8444-555555555555"),
                                        Tavrillon_UUID_QX::kKey));
    auto chain = keychain::Keychain::standard();
    std::vector<keychain::Operation> ops;
    chain->setFaultHookForTesting([&](keychain::Operation op) -> std::optional<keychain::Status> {
      ops.push_back(op);
      // Fails reads alone; an add or a delete would get no forced status but would still show up
      // in `ops`.
      if (op == keychain::Operation::copyMatching) return failure;
      return std::nullopt;
    });

    const std::string during = Tavrillon_UUID_QX::deviceUUID();
    EXPECT_TRUE(sys::isUUIDString(during)) << during;
    // Exactly one operation, the read: nothing was added, updated or deleted after it failed.
    EXPECT_EQ(ops, std::vector<keychain::Operation>{keychain::Operation::copyMatching});

    chain->setFaultHookForTesting(nullptr);
    // With the hook gone the fixed text comes back, so the identifier given during the failure was
    // temporary.
    EXPECT_EQ(Tavrillon_UUID_QX::deviceUUID(), "11111111-2222-4333-8444-555555555555");
  }
}

TEST_F(DeviceUUID, WithoutAVendorIdentifierARandomOneIsStoredAndKept) {
  sys::setIdentifierForVendorAvailableForTesting(false);
  const std::string id = Tavrillon_UUID_QX::deviceUUID();
  EXPECT_TRUE(sys::isUUIDString(id)) << '"' << id << '"';
  EXPECT_EQ(storedObject(), core::Value(id));

  // The vendor identifier is available again, yet the stored random one takes precedence over it.
  sys::setIdentifierForVendorAvailableForTesting(true);
  AppHome::restartProcess();
  EXPECT_EQ(Tavrillon_UUID_QX::deviceUUID(), id);
  EXPECT_NE(sys::identifierForVendor(), id);
}

TEST_F(DeviceUUID, AnItemWithoutAUsableTextIsReplacedByTheVendorIdentifier) {
  struct Case {
    const char* name;
    core::Data data;
  };
  auto archive = [](const core::Value& v) { return sys::archivedData(v); };
  const std::string bare = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
  // Three ways to be unusable: an archive of the wrong kind, an archive of a text with no
  // characters, and bytes that are a valid UUID but no archive.
  const Case cases[] = {
      {"a number", archive(core::Value(42))},
      {"the empty text", archive(core::Value(""))},
      {"bare text bytes", core::Data(bare.begin(), bare.end())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AppHome home;
    // Added straight to the keychain, since save() takes a value and could not store the bare
    // bytes as they are.
    ASSERT_EQ(
        keychain::Keychain::standard()->add({"Tavrillon_UUIDKeyUUID", "Tavrillon_UUIDKeyUUID",
                                             keychain::Accessibility::afterFirstUnlock, c.data}),
        keychain::Status::success);
    const std::string id = Tavrillon_UUID_QX::deviceUUID();
    EXPECT_EQ(id, sys::identifierForVendor());
    EXPECT_EQ(storedObject(), core::Value(id));
  }
}

// A failed write costs persistence, not the result: the caller still gets the vendor identifier,
// and the next call finds no item and saves again.
TEST_F(DeviceUUID, AFailedSaveStillReturnsTheIdentifierAndTheNextCallTriesAgain) {
  auto chain = keychain::Keychain::standard();
  chain->setFaultHookForTesting([](keychain::Operation op) -> std::optional<keychain::Status> {
    if (op == keychain::Operation::add) return keychain::Status::writeFailed;
    return std::nullopt;
  });
  core::LogCapture log;
  const std::string id = Tavrillon_UUID_QX::deviceUUID();
  EXPECT_EQ(id, sys::identifierForVendor());
  EXPECT_EQ(count(log, kNotSaved), 1);
  EXPECT_FALSE(storedObject());

  chain->setFaultHookForTesting(nullptr);
  EXPECT_EQ(Tavrillon_UUID_QX::deviceUUID(), id);
  EXPECT_EQ(count(log, kSaved), 1);
  EXPECT_EQ(storedObject(), core::Value(id));
}

TEST_F(DeviceUUID, TheItemUsesTheKeyAsServiceAndAccountReadableAfterFirstUnlock) {
  const std::string id = Tavrillon_UUID_QX::deviceUUID();
  // Queried with literal names instead of kKey, so a change of the key, which would orphan items
  // already stored, fails here.
  auto found = keychain::Keychain::standard()->copyMatching(
      {"Tavrillon_UUIDKeyUUID", "Tavrillon_UUIDKeyUUID",
       keychain::Accessibility::afterFirstUnlock});
  ASSERT_EQ(found.status, keychain::Status::success);
  EXPECT_EQ(sys::unarchivedObject(found.data), core::Value(id));
}

}  // namespace
