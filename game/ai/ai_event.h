// AI events: the numbered messages other parts of the game send an enemy
// (C_enemy::OnEvent), each with a source actor (or none) and typed data.
#pragma once

#include <cstdint>
#include <memory>
#include <variant>

#include "platform/math3d.h"

class C_actor;
class C_human;

// Event codes with a reaction or a sender of their own.
enum : int32_t {
  kAiEventHit = 0,
  kAiEventAlarm = 1,
  kAiEventHitHostile = 2,
  kAiEventBlocked = 7,
  kAiEventInTheWay = 8,
  kAiEventMissionStart = 10,
  kAiEventContact = 11,
  kAiEventTargetLost = 12,
  kAiEventTargetSeen = 13,
  kAiEventTargetClose = 14,
  kAiEventHunt15 = 15,
  kAiEventHunt16 = 16,
  kAiEventNothingToDo = 17,
  kAiEventCallForHelp = 18,
  kAiEventReleased = 19,
  kAiEventHostile = 20,
  kAiEventPulledOut = 21,
  kAiEventSighting = 22,
  kAiEventSeenByOther = 23,
  kAiEventInFireLine = 27,
  // Codes from here on reach the memory only.
  kAiEventCount = 28,
};

// A copy of one point of a human's position trail, reported as a contact.
struct S_ai_contact {
  S_vector position{0.0f, 0.0f, 0.0f};
  S_vector direction{0.0f, 0.0f, 1.0f};  // unit
  uint32_t time = 0;                     // mission ms
  uint32_t word = 0;
  C_human* human = nullptr;
};

// The event's data by code: a float for 0, 1 and 2 (damage, alarm value);
// the contact for 11 (the receiver owns it once sent); a telephone index for
// 18; the seen actor for 23; nothing for the others.
using S_ai_event_data =
    std::variant<std::monostate, float, std::unique_ptr<S_ai_contact>, int32_t, C_actor*>;
