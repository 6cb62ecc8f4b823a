// The combat planner's reports and plan marks (least form: see the header).
#include "game/ai/ai_tactics.h"

namespace {
bool ValidPlan(int32_t plan) { return plan >= 0 && plan < kTacticsPlans; }
}  // namespace

void C_ai_tactics::ReportOutcome(int32_t plan, float value) {
  // A report with an unknown plan is still kept here but moves no score.
  reports.push_back({plan, value});
  // Drops the oldest beyond 64; its value stays in the score.
  if (reports.size() > 64) reports.erase(reports.begin());
  if (ValidPlan(plan)) scores[plan] += value;
}

float C_ai_tactics::GetScore(int32_t plan) const { return ValidPlan(plan) ? scores[plan] : 0.0f; }

void C_ai_tactics::MarkDone(int32_t plan) {
  if (ValidPlan(plan)) done[plan] = true;
}

// A mark is good for one take: the next call answers false until MarkDone sets it again.
bool C_ai_tactics::TakeDone(int32_t plan) {
  if (!ValidPlan(plan) || !done[plan]) return false;
  done[plan] = false;
  return true;
}

void C_ai_tactics::SwitchPlan() { ++switches; }

void C_ai_tactics::Clear() { *this = C_ai_tactics(); }
