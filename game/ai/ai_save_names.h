// How the AI's save blobs (the enemy's, the groups', the car trips') name
// other actors: a 32-byte frame-name field, NUL-padded, or the actor's id.
// A name of 32 characters or more is cut to 31 and will not resolve on
// load; "<none>", an empty field and an unknown name all read back as null.
#pragma once

#include <cstdint>

class ByteReader;
class ByteWriter;
class C_actor;

inline constexpr uint32_t kAiNameField = 32;
inline constexpr uint32_t kAiNoActorId = 0xFFFFFFFFu;
inline constexpr const char kAiNoName[] = "<none>";

// The actor's frame name; "<none>" for null, and for a transient actor when
// transient_is_none is set.
void WriteAiName(ByteWriter& out, const C_actor* actor, bool transient_is_none = false);
// The listed actor of that frame name, or null.
C_actor* ReadAiName(ByteReader& in);
// The actor's id; -1 for null, and for a transient actor when transient_is_none.
void WriteAiId(ByteWriter& out, const C_actor* actor, bool transient_is_none = false);
// The mission's actor of the id, or null (-1, no mission, unknown id).
C_actor* FindAiId(uint32_t id);
