// The "mainmenu" screen: the main menu; its results 17 to 32 choose what to play.
#pragma once

#include "game/ui/menu_screen.h"

class C_main_menu_screen : public C_menu_screen {
public:
  const char* GetName() override { return "mainmenu"; }
  const char* AnswerName(int32_t answer) const override {
    static const char* const kNames[] = {
        "tutorial",
        "new game",
        "load game",
        "nothing",
        "racing",
        "intro",
        "credits",
        "quit",
        "car encyclopedia",
        "profiles",
        "extreme",
        "free ride in Italy",
        "free ride",
        "free ride at night",
        "free ride in the country",
        "free ride in the country at night",
    };
    return answer >= 17 && answer <= 32 ? kNames[answer - 17] : "no choice";
  }
};
