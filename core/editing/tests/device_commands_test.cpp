// Placing, filling, moving and removing rail devices: each rule and refusal, and what goes with a
// removed device.
#include <gtest/gtest.h>

#include "document/document_queries.h"
#include "editing/device_commands.h"
#include "editing_fixtures.h"

namespace tarvel::editing {
namespace {

using testing::board;
using testing::breakerItem;
using testing::breakerSpec;
using testing::deviceIds;
using testing::devicePositions;
using testing::englishTexts;
using testing::widthSpec;

// One placement attempt for the rail table in the test below.
struct PlaceCase {
  const char* name;
  double width;     // of the breaker placed
  double position;  // where
  const char* refusal;  // message key, or empty when accepted
};

// An 18-module rail with one 1-module device at 10.
TEST(PlaceDevice, FitsOnTheRailOrIsRefused) {
  // x1 covers [10,11) on an 18-module rail. A 2-module device at 16 covers [16,18) and fits
  // exactly, while at 17 it would reach 19. At 8 it ends at x1's start, at 11 it starts at x1's
  // end, and at 9 it overlaps x1. A width of 1.5 is accepted, but a position of 2.5 is refused
  // even though there is room there.
  const PlaceCase cases[] = {
      {"two modules at 16 end at the rail's end", 2, 16, ""},
      {"two modules at 17 pass the end", 2, 17, "commands.noRoomOnRail"},
      {"ending where the next device starts", 2, 8, ""},
      {"starting where the previous device ends", 2, 11, ""},
      {"overlapping the device by one module", 2, 9, "commands.noRoomOnRail"},
      {"a fractional position never fits", 1, 2.5, "commands.noRoomOnRail"},
      {"a negative position", 1, -1, "commands.noRoomOnRail"},
      {"a 1.5-module device at 0", 1.5, 0, ""},
  };
  const Document d = board().rail("r1", 18).device("x1", widthSpec(1), 10).doc();
  for (const auto& c : cases) {
    CatalogEntry item = breakerItem();
    // The width is overridden on the catalogue item's JSON spec before the command is built.
    item.spec["widthModules"] = c.width;
    const PlaceDevice cmd(englishTexts(), item, "r1", c.position);
    const CommandResult r = cmd.validate(d);
    EXPECT_EQ(r.key, c.refusal) << c.name;
    // ok is true exactly when the key is empty.
    EXPECT_EQ(r.ok, std::string(c.refusal).empty()) << c.name;
  }
}

// Both calls name a rail that does not exist. The kettle still gets the kind message, so the kind
// check comes before the rail lookup.
TEST(PlaceDevice, RefusesWhatIsNotARailDeviceThenAMissingRail) {
  const Document d = board().rail("r1").doc();
  const auto kettle = testing::itemOf("appliance.kettle", "appliance", {{"powerW", 2000}});
  EXPECT_EQ(PlaceDevice(englishTexts(), kettle, "nope", 0).validate(d).reason, "This item does not go on a DIN rail");
  EXPECT_EQ(PlaceDevice(englishTexts(), breakerItem(), "nope", 0).validate(d).reason, "Rail not found");
}

// qf1 and qf3 exist, so the next free id is qf2, which fills the gap instead of becoming qf4. At
// position 2 it lands between qf1 (0) and qf3 (5), and the rail order qf1, qf2, qf3 shows the list
// is sorted by position. The spec is the item's, and a breaker starts "off".
TEST(PlaceDevice, AddsACopyOfTheItemWithTheNextFreeIdAndKeepsTheRailSorted) {
  const Document d = board().rail("r1").device("qf1", breakerSpec(), 0).device("qf3", breakerSpec(), 5).doc();
  const PlaceDevice cmd(englishTexts(), breakerItem(20, "2P"), "r1", 2);
  EXPECT_EQ(cmd.label(), "Place “breaker.c20.2P”");
  ASSERT_TRUE(cmd.validate(d).ok);
  EXPECT_EQ(cmd.idFor(d), "qf2");
  const Document next = cmd.apply(d);
  EXPECT_EQ(deviceIds(next, "r1"), (std::vector<std::string>{"qf1", "qf2", "qf3"}));
  const Device& placed = *findDevice(next, "qf2")->device;
  EXPECT_EQ(placed.catalogRef, "breaker.c20.2P");
  EXPECT_EQ(placed.spec, breakerSpec(20, "2P"));
  EXPECT_EQ(placed.state, "off");
  EXPECT_EQ(deviceIds(d, "r1").size(), 2u) << "the given document is never changed";
}

// An spd starts "on" while a breaker starts "off". Its id takes the fv prefix, giving fv1 on an
// empty rail.
TEST(PlaceDevice, StartsInTheStateOfItsKind) {
  const Document d = board().rail("r1").doc();
  const auto spd = testing::itemOf("spd.t2.1pn.40ka", "spd",
                                   {{"kind", "spd"}, {"ratedA", 32}, {"poles", "1P+N"}, {"maxKa", 40}, {"upKv", 1.5},
                                    {"testClass", "T2"}});
  const Document next = PlaceDevice(englishTexts(), spd, "r1", 0).apply(d);
  EXPECT_EQ(findDevice(next, "fv1")->device->state, "on");
}

// devices holds the rail contents to build, and plates holds the positions where blanking plates
// are expected, in rail order.
struct FillCase {
  const char* name;
  std::vector<std::pair<double, double>> devices;  // position, width
  double modules;
  std::vector<double> plates;
};

// In the first case, [0,2) and [4,5) are taken on 6 modules, which leaves 2, 3 and 5 free. Each
// plate must be "off" and carry the catalogue id blank.1m.
TEST(FillBlanks, PutsAPlateOnEveryFreeModule) {
  const FillCase cases[] = {
      {"devices at 0-1 and 4 of 6 modules", {{0, 2}, {4, 1}}, 6, {2, 3, 5}},
      {"an empty rail", {}, 4, {0, 1, 2, 3}},
      // A module only partly covered (a 1.5-module device at 0) cannot take a whole plate.
      {"regression: half-covered module stays empty", {{0, 1.5}}, 4, {2, 3}},
  };
  for (const auto& c : cases) {
    auto b = board().rail("r1", c.modules);
    int n = 0;
    // Devices are named x1, x2 and so on, each at position p with width w.
    for (const auto& [p, w] : c.devices) b.device("x" + std::to_string(++n), widthSpec(w), p);
    const Document d = b.doc();
    const FillBlanks cmd(englishTexts(), testing::blankItem(), "r1");
    ASSERT_TRUE(cmd.validate(d).ok) << c.name;
    const Document next = cmd.apply(d);
    std::vector<double> plates;
    for (const auto& dev : findRail(next, "r1")->devices) {
      if (dev.spec.kind == "blank") {
        plates.push_back(dev.position);
        EXPECT_EQ(dev.state, "off");
        EXPECT_EQ(dev.catalogRef, "blank.1m");
      }
    }
    EXPECT_EQ(plates, c.plates) << c.name;
  }
}

// zg2 sits at 1, and the plates at 0, 2 and 3 each take the smallest unused number: zg1, zg3 and
// zg4. Sorted by position, the rail then reads zg1 to zg4.
TEST(FillBlanks, NumbersPlatesFromTheFirstFreeId) {
  const Document d = board().rail("r1", 4).device("zg2", widthSpec(1), 1).doc();
  const Document next = FillBlanks(englishTexts(), testing::blankItem(), "r1").apply(d);
  EXPECT_EQ(deviceIds(next, "r1"), (std::vector<std::string>{"zg1", "zg2", "zg3", "zg4"}));
}

// x1 fills all 4 modules. The three calls hit the three refusals: an item that is not a blank, a
// rail that does not exist, and a rail with no free module.
TEST(FillBlanks, Refusals) {
  const Document d = board().rail("r1", 4).device("x1", widthSpec(4), 0).doc();
  EXPECT_EQ(FillBlanks(englishTexts(), breakerItem(), "r1").validate(d).reason, "This is not a blanking plate");
  EXPECT_EQ(FillBlanks(englishTexts(), testing::blankItem(), "r9").validate(d).reason, "Rail not found");
  EXPECT_EQ(FillBlanks(englishTexts(), testing::blankItem(), "r1").validate(d).reason, "The rail has no free spaces");
}

// Removing qf1 takes w1 and w2, which reach its terminals, and keeps w3. comb1 had teeth on qf1
// and qf2, so losing qf1's tooth leaves one and the comb goes. nbus and pebus stay. The kettle
// stays until xs1 itself is removed, and then w3 goes too because it ends at xs1:N.
TEST(RemoveDevice, TakesItsWiresAppliancesAndCombTeethWithIt) {
  DeviceSpec socket;
  socket.kind = "socket";
  socket.ratedA = 16;
  const Document d = board()
                         .rail("r1")
                         .device("qf1", breakerSpec(), 0)
                         .device("qf2", breakerSpec(), 1)
                         .device("xs1", socket, 2)
                         .wire("w1", "qf1:L.out", "qf2:L.in")
                         .wire("w2", "grid:L", "qf1:L.in")
                         .wire("w3", "grid:N", "xs1:N")
                         .comb("comb1", {"qf1:L.in", "qf2:L.in"})
                         .appliance("kettle-1", "xs1")
                         .doc();
  const RemoveDevice cmd(englishTexts(), "qf1");
  EXPECT_EQ(cmd.label(), "Delete qf1");
  ASSERT_TRUE(cmd.validate(d).ok);
  Document next = cmd.apply(d);
  EXPECT_EQ(deviceIds(next, "r1"), (std::vector<std::string>{"qf2", "xs1"}));
  EXPECT_EQ(testing::wireIds(next), (std::vector<std::string>{"w3"}));
  EXPECT_EQ(testing::busbarIds(next), (std::vector<std::string>{"nbus", "pebus"})) << "a comb left with one tooth goes";
  EXPECT_EQ(next.appliances.size(), 1u);

  next = RemoveDevice(englishTexts(), "xs1").apply(next);
  EXPECT_TRUE(next.appliances.empty()) << "appliances plugged into a socket device go with it";
  EXPECT_TRUE(next.wires.empty());
}

// The third comb argument puts all three combs in group comb1. Removing qf1 drops comb1, while
// comb2 and comb3 stay because the group still holds two teeth. Removing qf2 leaves one tooth, so
// comb3 goes as well.
TEST(RemoveDevice, AThreePhaseCombStaysWhileItsGroupHoldsTwoTeeth) {
  const Document d = board()
                         .rail("r1")
                         .device("qf1", breakerSpec(), 0)
                         .device("qf2", breakerSpec(), 1)
                         .device("qf3", breakerSpec(), 2)
                         .comb("comb1", {"qf1:L.in"}, "comb1")
                         .comb("comb2", {"qf2:L.in"}, "comb1")
                         .comb("comb3", {"qf3:L.in"}, "comb1")
                         .doc();
  Document next = RemoveDevice(englishTexts(), "qf1").apply(d);
  EXPECT_EQ(testing::busbarIds(next), (std::vector<std::string>{"nbus", "pebus", "comb2", "comb3"}));
  next = RemoveDevice(englishTexts(), "qf2").apply(next);
  EXPECT_EQ(testing::busbarIds(next), (std::vector<std::string>{"nbus", "pebus"}))
      << "one tooth left in the group is no comb";
}

TEST(RemoveDevice, RefusesAnUnknownDevice) {
  EXPECT_EQ(RemoveDevice(englishTexts(), "qf9").validate(board().rail("r1").doc()).reason, "Device not found");
}

// qf1 covers [0,2) and qf2 covers [4,5) on 6 modules. The first case names an unknown device and
// an unknown rail, and gets the device key, so the device is looked up first. Moving qf1 to 1
// gives [1,3), which overlaps only its own old place and is allowed. At 3 it would cover [3,5) and
// hit qf2. qf2 at 6 would pass the end. Position 0 on r2 is not "already here", because the rail
// differs.
TEST(MoveDevice, RulesInOrder) {
  const Document d = board()
                         .rail("r1", 6)
                         .device("qf1", widthSpec(2), 0)
                         .device("qf2", widthSpec(1), 4)
                         .rail("r2", 4)
                         .doc();
  struct Case {
    const char* name;
    const char* device;
    const char* rail;
    double position;
    const char* refusal;
  } cases[] = {
      {"unknown device", "qf9", "r9", 0, "commands.notFound.device"},
      {"unknown rail", "qf1", "r9", 0, "commands.notFound.rail"},
      {"same place", "qf1", "r1", 0, "commands.device.alreadyHere"},
      {"overlapping its own old place", "qf1", "r1", 1, ""},
      {"onto another device", "qf1", "r1", 3, "commands.noRoomOnRail"},
      {"past the end", "qf2", "r1", 6, "commands.noRoomOnRail"},
      {"to another rail", "qf1", "r2", 2, ""},
      {"same position on another rail", "qf1", "r2", 0, ""},
  };
  for (const auto& c : cases) {
    const CommandResult r = MoveDevice(englishTexts(), c.device, c.rail, c.position).validate(d);
    EXPECT_EQ(r.key, c.refusal) << c.name;
  }
}

// After the move, r1 is empty and r2 holds qf1 at 1 before qf2 at 3. Wires name the device id, not
// its rail, so the wires are unchanged.
TEST(MoveDevice, KeepsWiresAndSortsTheTargetRail) {
  const Document d = board()
                         .rail("r1", 6)
                         .device("qf1", widthSpec(1), 0)
                         .rail("r2", 6)
                         .device("qf2", widthSpec(1), 3)
                         .wire("w1", "qf1:L.out", "qf2:L.in")
                         .doc();
  const MoveDevice cmd(englishTexts(), "qf1", "r2", 1);
  EXPECT_EQ(cmd.label(), "Move qf1");
  const Document next = cmd.apply(d);
  EXPECT_TRUE(deviceIds(next, "r1").empty());
  EXPECT_EQ(deviceIds(next, "r2"), (std::vector<std::string>{"qf1", "qf2"}));
  EXPECT_EQ(devicePositions(next, "r2"), (std::vector<double>{1, 3}));
  EXPECT_EQ(next.wires, d.wires);
}

}  // namespace
}  // namespace tarvel::editing
