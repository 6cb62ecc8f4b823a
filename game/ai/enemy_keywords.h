// The enemy's command dialect: 64 commands with the codes 4096 to 4159 that
// an enemy's program knows beside the script language. Most have two
// keywords, "ENEMY_" and "ENTITY_" before the same word; the table of 121
// names is matched before the base table, first to last, without regard to
// case, and every name ends in one blank.
#pragma once

#include <cstdint>

#include "game/script/keyword_table.h"

inline constexpr int32_t kEnemyFirstCode = 4096;
inline constexpr int32_t kEnemyCodeCount = 64;
inline constexpr int32_t kEnemyKeywordCount = 121;

enum : int32_t {
  EOP_MOVE = 4096,
  EOP_PLAYANIM = 4097,
  EOP_STOPANIM = 4098,
  EOP_LOOKTO = 4099,
  EOP_WAIT = 4100,
  EOP_LOOK = 4101,
  EOP_TALK = 4102,
  EOP_STOP = 4103,
  EOP_USECAR = 4104,
  EOP_COMPAREOWNERWITH = 4105,
  EOP_FINDCORNER = 4106,
  EOP_MOVE_TO_CAR = 4107,
  EOP_CAR_HUNT = 4108,
  EOP_CAR_ESCAPE = 4109,
  EOP_CAR_MOVETO = 4110,
  EOP_BLUESCREEN = 4111,
  EOP_TEXT = 4112,
  EOP_ACTION_MOVE = 4113,
  EOP_ACTION_FOLLOW = 4114,
  EOP_ENTER_DOOR = 4115,
  EOP_ACTION_FIRE = 4116,
  EOP_USE_RAILWAY = 4117,
  EOP_ACTION_RUNAWAY = 4118,
  EOP_ACTION_SIDELOOK = 4119,
  EOP_ACTION_BACKLOOK = 4120,
  EOP_ACTION_RUNCLOSERTO = 4121,
  EOP_VIDIM = 4122,
  EOP_EXIT_RAILWAY = 4123,
  EOP_MOVE_TO_FRAME = 4124,
  EOP_GETSTATE = 4125,
  EOP_BOX_GOTO = 4126,
  EOP_BOX_TAKE = 4127,
  EOP_BOX_PUT = 4128,
  EOP_ACTION_STEPAWAY = 4129,
  EOP_ACTION_STRAFE = 4130,
  EOP_ACTION_JUMP = 4131,
  EOP_USE_DETECTOR = 4132,
  EOP_SETSTATE = 4133,
  EOP_LOCKSTATE = 4134,
  EOP_TURNBACK = 4135,
  EOP_BRAINWASH = 4136,
  EOP_KICKDRIVER = 4137,
  EOP_GROUP_NEW = 4138,
  EOP_GROUP_ADD = 4139,
  EOP_GROUP_DEL = 4140,
  EOP_ARREST_PLAYER = 4141,
  EOP_NASERSE = 4142,
  EOP_ACTIONSCLEAR = 4143,
  EOP_BLOCK_CHECKPOINT = 4144,
  EOP_SHUT_UP = 4145,
  EOP_DEBUG_GRAPHS = 4146,
  EOP_ACTION_CARJUMP = 4147,
  EOP_PODVADIM_JAK = 4148,
  EOP_WATCH = 4149,
  EOP_GROUP_ADDCAR = 4150,
  EOP_GROUP_CHCIPNI_HAJZLE = 4151,
  EOP_NAROHYSEVYSER = 4152,
  EOP_ACTION_PHONECALL = 4153,
  EOP_NAPRDELIVAUTE = 4154,
  EOP_FOLLOWPLAYER = 4155,
  EOP_AZ_PO_PANICE_HOVNO = 4156,
  EOP_NEVYHAZUJ = 4157,
  EOP_IGNORE_CORPSE = 4158,
  EOP_BLASTFIRE = 4159,
};

inline bool IsEnemyCode(int32_t code) {
  return code >= kEnemyFirstCode && code < kEnemyFirstCode + kEnemyCodeCount;
}

// Which keywords a code has: "ENEMY_" + word, "ENTITY_" + word, or the word alone.
enum : uint8_t { kEnemyKeyE = 1, kEnemyKeyT = 2, kEnemyKeyBare = 4 };

struct S_enemy_code_info {
  const char* word;  // the keyword behind its prefix
  uint8_t keywords;  // kEnemyKey*
};

// One row per code, in code order.
extern const S_enemy_code_info kEnemyCodeInfo[kEnemyCodeCount];
extern const S_keyword kEnemyKeywordTable[kEnemyKeywordCount];

// The dialect's code of the line's keyword, or -1 (the line then goes to the
// base table). Keywords match as the base table's do: a name's blank may be
// the end of the line, never another letter.
int32_t FindEnemyKeyword(const char* line, int32_t* taken);
