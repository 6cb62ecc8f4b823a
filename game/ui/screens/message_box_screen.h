// The message boxes ("simplemessage", "messagebox": a text, an optional second
// text and an OK button) and the yes/no question ("questionbox"). A box
// opened over another screen closes only itself, so the screen below carries
// on; run alone it ends its menu loop.
#pragma once

#include <cstdint>
#include <string>

#include "game/ui/menu_screen.h"

// Control ids of the boxes.
enum : int32_t {
  kBoxFrame = 1,
  kBoxMessage = 130,
  kBoxSecondText = 131,
  kQuestionYes = 138,
  kQuestionNo = 139,
};
// Loop codes of a question run alone.
inline constexpr int32_t kQuestionAnsweredYes = 11;
inline constexpr int32_t kQuestionAnsweredNo = 12;

enum class MessageBoxKind : uint8_t { kSimple, kFramed };

class C_message_box_screen : public C_menu_screen {
public:
  // The message from the text database (" " when missing), the second text
  // only when the id has one.
  C_message_box_screen(MessageBoxKind kind, uint32_t message_id, uint32_t second_id);
  // The texts are copied; null for no second text.
  C_message_box_screen(MessageBoxKind kind, const char* message_text, const char* second_text);
  const char* GetName() override;
  // Shows the texts; a message wider than its control widens the box by the
  // overflow, half to each side.
  int32_t OnOpen() override;
  // Escape or Enter close the box with -1.
  int32_t OnKey(int32_t key, uint32_t modifiers) override;
  // Any command closes the box with -1.
  int32_t OnCommand(int32_t command) override;

  MessageBoxKind kind;
  std::string message;
  std::string second;
  bool has_second = false;
};

class C_question_box_screen : public C_menu_screen {
public:
  C_question_box_screen(uint32_t message_id, uint32_t second_id);
  C_question_box_screen(const char* message_text, const char* second_text);
  const char* GetName() override { return "questionbox"; }
  int32_t OnOpen() override;
  // Escape: as a child closes with -1, alone ends the loop with 12.
  int32_t OnKey(int32_t key, uint32_t modifiers) override;
  // Yes closes with 1 (alone: loop code 11), no with 0 (alone: 12).
  int32_t OnCommand(int32_t command) override;
  const char* AnswerName(int32_t code) const override;

  std::string message;
  std::string second;
  bool has_second = false;
};
