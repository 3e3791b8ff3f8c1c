// Undo labels as the user reads them: ids replaced by names from the document before the command.
#include <gtest/gtest.h>

#include "editing/display_label.h"
#include "editing_fixtures.h"

namespace tarvel::editing {
namespace {

using testing::board;
using testing::englishTexts;
using testing::widthSpec;

// The board gives each case one way an id turns into a name: two devices whose ids share a prefix
// (qf3 and qf30), one named rail and one unnamed rail, a wire, a circuit and a second panel. Three
// sources are also added: a battery, and two copies of the first source that differ from it only
// in id.
TEST(DisplayLabel, NamesInPlaceOfIds) {
  auto b = board().rail("r1").device("qf3", widthSpec(1), 0).device("qf30", widthSpec(1), 1).rail("r2");
  b.wire("w1", "qf3:L.out", "qf30:L.in").line("l1").panel("pn1", "Garage");
  Document& d = b.mutableDoc();
  // Rail r1 gets its own name, so its label shows «Kitchen». Rail r2's name is emptied, so its
  // label falls back to its number: "Length of rail 2".
  d.panel.rails[0].name = "Kitchen";
  d.panel.rails[1].name = "";
  Source battery;
  battery.id = "bat1";
  battery.type = "battery";
  // grid2 and gridB copy the first source, which the cases show reads as «Grid». Only the id
  // suffix changes what is shown: "grid2" gives «Grid 2», while "gridB" gives «Grid gridB».
  Source grid2 = d.sources[0];
  grid2.id = "grid2";
  Source gridX = d.sources[0];
  gridX.id = "gridB";
  d.sources.push_back(battery);
  d.sources.push_back(grid2);
  d.sources.push_back(gridX);

  struct Case {
    const char* label;
    const char* shown;
  } cases[] = {
      {"Delete qf3", "Delete QF3"},
      {"Delete qf30", "Delete QF30"},
      {"Name of rail r1", "Name of rail «Kitchen»"},
      {"Length of rail r2", "Length of rail 2"},
      {"Delete wire w1", "Delete wire"},
      {"Label of qf3, w1, qf30", "Label of QF3, QF30"},
      {"Delete source grid", "Delete source «Grid»"},
      {"Delete source grid2", "Delete source «Grid 2»"},
      {"Delete source gridB", "Delete source «Grid gridB»"},
      {"Delete source bat1", "Delete source «Battery»"},
      {"Delete panel pn1", "Delete panel «Garage»"},
      {"Delete circuit l1", "Delete circuit «Circuit l1»"},
      {"Busbar nbus", "Busbar N"},
      {"Place “qf3x”", "Place “qf3x”"},
      {"Wire qf3:L.out → qf30:L.in", "Wire QF3:L.out → QF30:L.in"},
  };
  // Each failure is followed by the raw label, so the failing case can be told apart.
  for (const auto& c : cases) EXPECT_EQ(displayLabel(c.label, d, englishTexts()), c.shown) << c.label;
}

TEST(DisplayLabel, TheImplicitMainBoardTakesItsDefaultName) {
  // The board here never calls panel(), yet the id "main" still reads as the default panel name
  // «Panel».
  EXPECT_EQ(displayLabel("Name of panel main", board().rail("r1").doc(), englishTexts()), "Name of panel «Panel»");
}

}  // namespace
}  // namespace tarvel::editing
