// An enemy's nine trait adjustments, added to its human property values
// (Intelligence 9, courage 15, Aggresivity 8, Sight 11, Hearing 12).
#pragma once

class C_human;

class C_ai_traits {
public:
  // Zeroes the adjustments and stores the owner.
  void SetUp(const C_human* new_owner) {
    owner = new_owner;
    for (float& a : adjust) a = 0.0f;
  }
  float GetIntelligence() const { return Property(9) + adjust[1]; }
  float GetCourage() const { return Property(15) + adjust[2]; }
  float GetAggressivity() const { return Property(8) + adjust[4]; }
  float GetSight() const { return Property(11) + adjust[5]; }
  float GetHearing() const { return Property(12) + adjust[6]; }

  float adjust[9] = {};
  const C_human* owner = nullptr;

private:
  float Property(int index) const;
};
