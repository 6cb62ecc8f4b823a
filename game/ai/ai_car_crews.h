// AI car crews: enemies that fight the same target gather in a crew; when
// the target drives away the crew takes a free car near it, the members
// walk to their seats and get in, and the chase manager drives the car after
// the target while the passengers shoot. The crew only chooses: each member
// gets its crew step as the argument of the fight state's sub-state 8. The
// mission holds the crews (C_mission::car_crews); they are not saved.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/math3d.h"

class C_actor;
class C_car;
class C_enemy;

// Crew states.
enum : int32_t { kCrewGathering = 0, kCrewInCar = 1 };
// The car's crew reservation word: a crew holds it from 666 on; a finished
// drive leaves 1332 so that the disbanding leaves 666 and nobody takes it again.
inline constexpr uint32_t kCrewCarReserved = 666;
inline constexpr uint32_t kCrewCarFinished = 1332;
// The stuck timer's mark of a drive that is over.
inline constexpr uint32_t kCrewDriveOver = 1000000;
inline constexpr uint32_t kCrewCheckMs = 2000;

struct S_ai_crew_member {
  C_enemy* member = nullptr;
  int32_t step = 0;        // the crew step (0 new .. 11 waiting for a taken seat)
  int32_t same_group = 0;  // 1 same group as the leader; 2 moving to a new crew
};

struct S_ai_car_crew {
  S_vector centre{0.0f, 0.0f, 0.0f};
  std::vector<S_ai_crew_member> members;  // in a car crew, index = seat
  float radius2 = 0.0f;
  uint32_t next_check = 0;  // mission ms
  int32_t state = kCrewGathering;
  uint32_t stuck_timer = 0;  // ms
  C_enemy* leader = nullptr;
  C_actor* target = nullptr;
  C_car* car = nullptr;  // null while gathering

  void ElectLeader();
  // The car's seat count when every seat is free or held by a member and
  // every door opens onto free space; else 0.
  int32_t CountUsableSeats(C_car* c) const;
  // Takes as many fitting members as the car seats into a new car crew (the
  // caller appends it); null when the car or no member fits.
  bool SplitIntoCar(C_car* c, S_ai_car_crew* out);
  void AddMember(C_enemy* enemy);
  void UpdateCentre();
  // The target would need a car to be reached.
  bool IsTargetFar() const;
  int32_t FindMember(const C_actor* enemy) const;
};

class C_ai_car_crews {
public:
  void JoinCrew(C_enemy* enemy, C_actor* target);
  // target null: the first crew holding the enemy.
  void LeaveCrew(C_enemy* enemy, C_actor* target);
  S_ai_car_crew* FindCrewMember(const C_enemy* enemy, const C_actor* target, int32_t* out_index);
  void ForgetActor(C_actor* actor);
  void Update();
  void GameInit();
  void GameDone();

  std::vector<S_ai_car_crew> crews;

private:
  S_ai_car_crew NewCarCrew(C_car* car, C_actor* target) const;
  // The crew's members lose their fight preset and actions and gather again
  // for its target (rejoin false: the target is leaving, nobody gathers).
  void Disband(size_t index, bool rejoin = true);
  // False: this call of Update ends.
  bool CheckCarCrew(size_t index);
  void CheckGathering(size_t index);
  void MemberSteps(S_ai_car_crew& crew);
};
