// The catalogue check finds what it must: missing and extra keys, differing placeholders, wrong
// plural forms, broken JSON and keys the code uses that no catalogue has.
#include "message_check.h"

#include <fstream>
#include <map>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace tarvel::tools {
namespace {

// Of the ten calls in the source, only the first four count: a plain call, a method call with
// single quotes, an arrow call whose non-namespace key gains the editor. prefix, and a template
// literal without ${}. The rest fall out: a run-time template, an undotted key, other function
// names, and an escaped quote.
TEST(FindKeyUses, WhatCountsAsAUse) {
  const std::string source = R"(
    auto a = t("app.toast.close");
    auto b = messages.t('floor.plan.door', {{"n", 1}});
    auto c = scoped->t("commands.noRoomOnRail");
    const label = i18n.t(`panel.rail.title`, { name });
    const skipped = t(`app.count.${kind}`, n);        // built at run time
    const notKey = t("hello");                         // not a dotted key
    const notT = format("app.not.a.use");              // another function
    const alsoNot = sort("app.x.y"); lightT("app.y.z");
    const escaped = t("app.quote\"d");
  )";
  const auto uses = findKeyUses(source, "x.ts");
  std::vector<std::string> keys;
  for (const auto& u : uses) keys.push_back(u.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"app.toast.close", "floor.plan.door", "editor.commands.noRoomOnRail",
                                            "panel.rail.title"}));
  ASSERT_FALSE(uses.empty());
  EXPECT_EQ(uses[0].line, 2);
  EXPECT_EQ(uses[2].line, 4);
}

class CatalogueCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets a directory named after itself, and it is cleared first so files left by an
    // earlier run cannot change the result.
    dir_ = fs::temp_directory_path() /
           ("tarvel-message-check-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // The baseline agrees everywhere: both keys, the {name} and {n} placeholders, three plural
    // forms for uk and pl, and two for en and de.
    files_ = {
        {"uk", R"({"app": {"hi": "Привіт, {name}", "rooms": "{n} кімната | {n} кімнати | {n} кімнат"}})"},
        {"en", R"({"app": {"hi": "Hello, {name}", "rooms": "{n} room | {n} rooms"}})"},
        {"de", R"({"app": {"hi": "Hallo, {name}", "rooms": "{n} Raum | {n} Räume"}})"},
        {"pl", R"({"app": {"hi": "Cześć, {name}", "rooms": "{n} pokój | {n} pokoje | {n} pokoi"}})"},
    };
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The files are written only here, so a test can edit or erase entries in files_ after SetUp and
  // before calling run.
  CheckReport run(const std::vector<KeyUse>& uses = {}) {
    for (const auto& [code, text] : files_) {
      std::ofstream(dir_ / (code + ".json"), std::ios::binary) << text;
    }
    return checkCatalogues(dir_, uses);
  }

  fs::path dir_;
  std::map<std::string, std::string> files_;
};

TEST_F(CatalogueCheck, ConsistentCataloguesPass) {
  const auto report = run({{"app.hi", "a.cpp", 1}});
  EXPECT_TRUE(report.ok()) << (report.problems.empty() ? "" : report.problems.front());
  // The count is two because the base catalogue holds app.hi and app.rooms as its leaf strings.
  EXPECT_EQ(report.keys, 2u);
}

TEST_F(CatalogueCheck, EachFaultIsReported) {
  struct Case {
    const char* name;
    const char* locale;
    const char* text;
    const char* expected;  // a fragment of the problem
  };
  // In the extra-key case, pl alone carries app.extra, so the expected fragment is a report of it
  // missing from the other catalogues.
  const Case cases[] = {
      {"missing key", "de", R"({"app": {"hi": "Hallo, {name}"}})", "de.json: missing app.rooms"},
      {"extra key", "pl",
       R"({"app": {"hi": "Cześć, {name}", "rooms": "{n} pokój | {n} pokoje | {n} pokoi", "extra": "x"}})",
       "missing app.extra"},
      {"placeholder differs", "en", R"({"app": {"hi": "Hello, {who}", "rooms": "{n} room | {n} rooms"}})",
       "app.hi: placeholders"},
      {"two Ukrainian forms", "uk", R"({"app": {"hi": "Привіт, {name}", "rooms": "{n} кімната | {n} кімнат"}})",
       "app.rooms: uk has 2 plural forms, needs 3"},
      {"three German forms", "de", R"({"app": {"hi": "Hallo, {name}", "rooms": "{n} Raum | {n} Räume | {n} R"}})",
       "app.rooms: de has 3 plural forms, needs 2"},
      {"not JSON", "en", R"({"app": {"hi": )", "en.json: not JSON"},
      {"not a string", "en", R"({"app": {"hi": 1, "rooms": "{n} room | {n} rooms"}})", "en.json: app.hi"},
      {"unknown namespace", "uk",
       R"({"app": {"hi": "Привіт, {name}", "rooms": "{n} кімната | {n} кімнати | {n} кімнат"}, "misc": {"a": "b"}})",
       "unknown namespace misc"},
  };
  for (const auto& c : cases) {
    // SetUp runs again for each case, which wipes the directory and restores every locale, so each
    // case differs from the baseline in one file only.
    SetUp();
    files_[c.locale] = c.text;
    const auto report = run();
    bool found = false;
    // The check passes if any problem contains the fragment, so other problems that the same fault
    // also causes do not matter.
    for (const auto& p : report.problems) found = found || p.find(c.expected) != std::string::npos;
    EXPECT_TRUE(found) << c.name << ": expected \"" << c.expected << "\" among " << report.problems.size()
                       << " problems";
  }
}

TEST_F(CatalogueCheck, KeysUsedByTheCodeMustExist) {
  const auto report = run({{"app.missing", "core/editing/x.cpp", 12}, {"editor.commands.x", "web/src/a.ts", 3}});
  ASSERT_EQ(report.problems.size(), 8u);  // two keys in four catalogues
  // The first problem concerns the first use checked against uk.json.
  EXPECT_EQ(report.problems.front(), "core/editing/x.cpp:12: app.missing is not in uk.json");
}

TEST_F(CatalogueCheck, AMissingFileIsReported) {
  // SetUp has already emptied the directory, so with this entry gone run never writes pl.json.
  files_.erase("pl");
  const auto report = run();
  ASSERT_FALSE(report.ok());
  EXPECT_EQ(report.problems.front(), "pl.json: missing");
}

}  // namespace
}  // namespace tarvel::tools
