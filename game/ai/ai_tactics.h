// C_ai_tactics: the enemy's combat planner (C_enemy::tactics). It chooses
// between three plans (0 assault, 1 hold and shoot, 2 cover fight); the
// combat actions report how their plan goes and ask it to choose again.
// Least form until the planner is built: the scores move by the reports,
// the reports and switches are kept for the planner and the tests.
#pragma once

#include <cstdint>
#include <vector>

inline constexpr int32_t kTacticsPlans = 3;
enum : int32_t { kPlanAssault = 0, kPlanHoldAndShoot = 1, kPlanCoverFight = 2 };

class C_ai_tactics {
public:
  struct S_report {
    int32_t plan;
    float value;
  };
  // The plan's score grows (or shrinks) by the value.
  void ReportOutcome(int32_t plan, float value);
  float GetScore(int32_t plan) const;
  // A plan marks itself done; TakeDone reads and clears the mark.
  void MarkDone(int32_t plan);
  bool TakeDone(int32_t plan);
  // The planner chooses its next plan at its next step.
  void SwitchPlan();
  void Clear();

  float scores[kTacticsPlans] = {};
  bool done[kTacticsPlans] = {};
  int32_t switches = 0;
  std::vector<S_report> reports;
};
