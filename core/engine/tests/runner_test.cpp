// The runner's clock and the protocol endpoint: whole ticks from real time at any speed, answers
// to commands while paused, loads with a scenario and a start time.
#include <gtest/gtest.h>

#include "board_builder.h"
#include "engine/engine_endpoint.h"
#include "engine/engine_runner.h"

namespace tarvel::engine {
namespace {

using testing::board;

// Records the time and event count of every snapshot the runner hands to its callback. The vectors
// are declared before `runner`, so they are already built when its callback can first run.
struct Recorder {
  std::vector<double> times;
  std::vector<std::size_t> eventCounts;
  EngineRunner runner{[this](const Simulation& sim) {
    times.push_back(sim.snapshot().timeS);
    eventCounts.push_back(sim.snapshot().events.size());
  }};
};

// Twenty steps make one second of real time, so each step is 0.05 s. At speed 1 that owes 0.05 s
// of simulated time, and a 0.1 s tick completes on every second step.
TEST(Runner, SpeedOneRunsATickEveryOtherTimerStep) {
  Recorder r;
  ASSERT_FALSE(r.runner.load(board().grid().document(), {}));
  r.runner.play(1);
  for (int i = 0; i < 20; ++i) r.runner.timerStep();  // one second of real time
  EXPECT_DOUBLE_EQ(r.runner.simulation()->timeS(), 1.0);
  // Ten ticks come from twenty steps, plus the snapshot the load itself emits.
  EXPECT_EQ(r.times.size(), 1u + 10u);  // the initial snapshot, then one per tick
}

// At speed 0.5 each step owes 0.025 s, so a tick lands every fourth step. 4000 steps give 1000
// ticks, or 100 s, with nothing left over in the carry.
TEST(Runner, SlowSpeedOwesTimeWithoutDrift) {
  Recorder r;
  ASSERT_FALSE(r.runner.load(board().grid().document(), {}));
  r.runner.play(0.5);
  for (int i = 0; i < 4000; ++i) r.runner.timerStep();  // 200 s of real time
  EXPECT_DOUBLE_EQ(r.runner.simulation()->timeS(), 100.0);
  EXPECT_NEAR(r.runner.carryS(), 0, 1e-9);
}

// One step at speed 600 owes 0.05 × 600 = 30 s, or 300 ticks, inside a single timer step.
TEST(Runner, FastSpeedRunsThirtySecondsPerStep) {
  Recorder r;
  ASSERT_FALSE(r.runner.load(board().grid().document(), {}));
  r.runner.play(600);
  r.runner.timerStep();
  EXPECT_DOUBLE_EQ(r.runner.simulation()->timeS(), 30.0);
}

// While paused, a command is answered at once by one tick, which emits the snapshot at 0.1 s
// carrying the toggle's event. While playing, the command waits until the clock completes a tick.
TEST(Runner, DispatchWhilePausedAnswersAtOnceAndWhilePlayingWaitsForTheClock) {
  Recorder r;
  ASSERT_FALSE(r.runner.load(board().grid().breaker("C16").document(), {}));
  r.runner.dispatch({"device.toggle", "qf1", nullptr});
  ASSERT_EQ(r.times.size(), 2u);
  EXPECT_DOUBLE_EQ(r.times[1], 0.1);
  EXPECT_EQ(r.eventCounts[1], 1u);

  r.runner.play(1);
  r.runner.dispatch({"device.toggle", "qf1", nullptr});
  // Nothing is emitted at dispatch time; the two steps below make the one 0.1 s tick that carries
  // it.
  EXPECT_EQ(r.times.size(), 2u);
  r.runner.timerStep();
  r.runner.timerStep();
  ASSERT_EQ(r.times.size(), 3u);
  EXPECT_EQ(r.eventCounts[2], 1u);
}

// Fast-forwarding to 90 s emits a single snapshot, not one per tick. That snapshot's events hold
// both scenario events raised along the way, at 10 s and 50 s.
TEST(Runner, LoadAtATimeEmitsOneSnapshotWithEveryEventOfTheRun) {
  Recorder r;
  auto doc = board()
                 .grid()
                 .scenario(Json::parse(R"({"id":"sc1","name":"Outage","events":[
                   {"atS":10,"type":"source.availability","target":"grid","value":false},
                   {"atS":50,"type":"source.availability","target":"grid","value":true}]})"))
                 .document();
  LoadOptions options;
  options.scenarioId = "sc1";
  options.atS = 90;
  ASSERT_FALSE(r.runner.load(doc, options));
  ASSERT_EQ(r.times.size(), 1u);
  EXPECT_DOUBLE_EQ(r.times[0], 90);
  const auto& events = r.runner.simulation()->snapshot().events;
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]["timeS"], 10.0);
  EXPECT_EQ(events[1]["timeS"], 50.0);
}

// Seeking with `atS` must land where playing the same span would. Sunset is 72000 s, so starting
// at 71990 s and running 30 s ends at 72020 s, after dark.
TEST(Runner, TheSunIsSetBeforeTheFastForwardSoSeekingEqualsPlaying) {
  // A panel whose sun sets at 20:00, started 10 s before sunset: 30 s on, the sun has set.
  auto doc = board()
                 .grid()
                 .with([](Json& d) {
                   d["sources"].push_back(Json{{"id", "pv1"},
                                               {"type", "solar"},
                                               {"catalogRef", "solar.test"},
                                               {"spec", Json{{"peakW", 430}, {"voltageV", 32}, {"panels", 1},
                                                             {"sunriseS", 21600}, {"sunsetS", 72000}}},
                                               {"state", Json{{"cloudPercent", 0}}}});
                 })
                 .document();
  // Gives -1 when the source or its `availableW` field is absent, so a missing panel cannot pass
  // for zero output.
  auto availableW = [](EngineRunner& runner) {
    const Json* pv = findEntry(runner.simulation()->snapshot().sources, std::string("pv1"));
    return pv ? pv->value("availableW", -1.0) : -1.0;
  };
  LoadOptions seek;
  seek.solarTimeS = 71990;
  seek.atS = 30;
  Recorder sought;
  ASSERT_FALSE(sought.runner.load(doc, seek));

  LoadOptions start;
  start.solarTimeS = 71990;
  Recorder played;
  ASSERT_FALSE(played.runner.load(doc, start));
  // One second of play lands at 71991 s, still before sunset. The further 29 s reach the same
  // 72020 s as the seek.
  played.runner.simulation()->advance(1);
  EXPECT_GT(availableW(played.runner), 0);  // still daylight at the start
  played.runner.simulation()->advance(29);
  EXPECT_EQ(availableW(sought.runner), 0);
  EXPECT_EQ(availableW(sought.runner), availableW(played.runner));
  // The option is read from the load message.
  EXPECT_EQ(readLoadOptions(Json{{"solarTimeS", 43200}}).options.solarTimeS, 43200);
  // A non-numeric value leaves the option empty instead of failing the read.
  EXPECT_FALSE(readLoadOptions(Json{{"solarTimeS", "noon"}}).options.solarTimeS);
}

// A refused load returns its message and leaves the previous simulation in place, compared here by
// pointer.
TEST(Runner, UnknownScenarioIsRefusedAndKeepsTheRunningSimulation) {
  Recorder r;
  ASSERT_FALSE(r.runner.load(board().grid().document(), {}));
  Simulation* before = r.runner.simulation();
  LoadOptions options;
  options.scenarioId = "sc7";
  EXPECT_EQ(r.runner.load(board().grid().document(), options), std::optional<std::string>("Scenario \"sc7\" not found"));
  EXPECT_EQ(r.runner.simulation(), before);
}

TEST(Runner, NewLoadKeepsTheClockRunning) {
  Recorder r;
  ASSERT_FALSE(r.runner.load(board().grid().document(), {}));
  // Speed 10 keeps running across the reload. The next step then owes 0.05 × 10 = 0.5 s, five
  // ticks on the fresh simulation.
  r.runner.play(10);
  ASSERT_FALSE(r.runner.load(board().grid().document(), {}));
  EXPECT_TRUE(r.runner.timerRunning());
  r.runner.timerStep();
  EXPECT_DOUBLE_EQ(r.runner.simulation()->timeS(), 0.5);
  // `dispose` stops the timer and drops the simulation, so `simulation()` returns null afterwards.
  r.runner.dispose();
  EXPECT_FALSE(r.runner.timerRunning());
  EXPECT_EQ(r.runner.simulation(), nullptr);
}

// Each answer is a JSON array of outgoing messages. A load answers with exactly one snapshot.
TEST(Endpoint, SpeaksTheWorkerProtocol) {
  EngineEndpoint endpoint;
  Json load = Json::object({{"type", "load"}, {"doc", board().grid().breaker("C16").json()}, {"options", Json::object()}});
  auto answer = parseJson(endpoint.handleMessage(load));
  ASSERT_TRUE(answer.ok);
  ASSERT_EQ(answer.value.size(), 1u);
  EXPECT_EQ(answer.value[0]["type"], "snapshot");
  EXPECT_EQ(answer.value[0]["snapshot"]["timeS"], 0.0);

  answer = parseJson(endpoint.handle(R"({"type":"dispatch","command":{"type":"device.toggle","target":"qf1"}})"));
  EXPECT_EQ(answer.value[0]["snapshot"]["devices"]["qf1"]["state"], "off");

  // `play` answers with an empty array. Its effect shows only through the timer.
  EXPECT_EQ(endpoint.handle(R"({"type":"play","speed":60})"), "[]");
  EXPECT_TRUE(endpoint.timerRunning());
  answer = parseJson(endpoint.timerStep());
  // One step at speed 60 owes 0.05 × 60 = 3 s on top of the 0.1 s tick the dispatch made.
  EXPECT_EQ(answer.value[0]["snapshot"]["timeS"], 3.1);
  // Any other message pauses the clock.
  EXPECT_EQ(endpoint.handle(R"({"type":"stop"})"), "[]");
  EXPECT_FALSE(endpoint.timerRunning());
  // With the clock paused, a step emits nothing.
  EXPECT_EQ(endpoint.timerStep(), "[]");
}

TEST(Endpoint, ReportsRefusalsAsErrorMessages) {
  EngineEndpoint endpoint;
  struct Case {
    Json message;
    std::string error;
  };
  const Json doc = board().grid().json();
  const Case cases[] = {
      {Json::object({{"type", "load"}, {"doc", doc}, {"options", Json::object({{"scenarioId", "nope"}})}}),
       "Scenario \"nope\" not found"},
      {Json::object({{"type", "load"}, {"doc", doc}, {"options", Json::object({{"tickS", 0.001}})}}),
       "tickS must be a finite number \u2265 0.01 s, got 0.001"},
      {Json::object({{"type", "load"}, {"doc", Json::object({{"schemaVersion", 2}})}}),
       "Unsupported format version: 2 (expected 1)"},
  };
  // Each refusal arrives as a single message of type "error" carrying the text, not as a failed
  // parse.
  for (const auto& c : cases) {
    auto answer = parseJson(endpoint.handleMessage(c.message));
    ASSERT_TRUE(answer.ok);
    ASSERT_EQ(answer.value.size(), 1u);
    EXPECT_EQ(answer.value[0]["type"], "error");
    EXPECT_EQ(answer.value[0]["message"], c.error);
  }
}

}  // namespace
}  // namespace tarvel::engine
