/*
 * Tests the headless message boxes, which answer from a queue and record what they were asked to
 * show. The first test drives local objects directly through their queue. The second installs one
 * as the global instance and checks that the log and standard error both carry the text unchanged.
 */
#include "platform/message_box.h"

#include <gtest/gtest.h>

TEST(MessageBox, ScriptedAnswersAndTheFirstButtonByDefault) {
  using B = BoxButtons;
  using A = BoxAnswer;
  // An empty queue yields the box's first button. A queued answer that the box does not offer is
  // consumed as well and the first button is returned, so it cannot spill over into a later box.
  struct Case {
    B buttons;
    std::vector<A> queued;
    A expect;
  } cases[] = {
      {B::kOk, {}, A::kOk},
      {B::kYesNo, {}, A::kYes},
      {B::kYesNoCancel, {}, A::kYes},
      {B::kRetryCancel, {}, A::kRetry},
      {B::kOkCancel, {}, A::kOk},
      {B::kYesNo, {A::kNo}, A::kNo},
      {B::kYesNoCancel, {A::kCancel}, A::kCancel},
      {B::kRetryCancel, {A::kCancel}, A::kCancel},
      {B::kOkCancel, {A::kCancel}, A::kCancel},
      {B::kYesNo, {A::kCancel}, A::kYes},  // not a button of the box
      {B::kOk, {A::kYes}, A::kOk},
  };
  for (const auto& c : cases) {
    HeadlessMessageBoxes boxes;
    boxes.SetEcho(false);
    for (A a : c.queued) boxes.QueueAnswer(a);
    EXPECT_EQ(boxes.Show(nullptr, "text", "caption", c.buttons, BoxIcon::kNone), c.expect);
    EXPECT_EQ(boxes.QueuedAnswers(), 0u);  // used up either way
  }
  // Answers go to the boxes in order.
  HeadlessMessageBoxes boxes;
  boxes.SetEcho(false);
  boxes.QueueAnswer(A::kNo);
  boxes.QueueAnswer(A::kYes);
  EXPECT_EQ(boxes.Show(nullptr, "1", "", B::kYesNo, BoxIcon::kWarning), A::kNo);
  EXPECT_EQ(boxes.Show(nullptr, "2", "", B::kYesNo, BoxIcon::kWarning), A::kYes);
  EXPECT_EQ(boxes.Show(nullptr, "3", "", B::kYesNo, BoxIcon::kWarning), A::kYes);
}

TEST(MessageBox, LogAndStandardErrorKeepTheTextExactly) {
  HeadlessMessageBoxes boxes;
  SetMessageBoxes(&boxes);
  // Stands in for a window: just its address is passed and compared.
  int owner_window = 0;
  const std::string text = "error: #3075\r\nFile  \"a0.dta\"  not found...";
  testing::internal::CaptureStderr();
  GetMessageBoxes().Show(nullptr, text, "Init error", BoxButtons::kOk, BoxIcon::kError);
  GetMessageBoxes().Show(&owner_window, "error: #8888\r\nVideo memory overflow...", "",
                         BoxButtons::kOk, BoxIcon::kError);
  std::string err = testing::internal::GetCapturedStderr();
  // The global pointer is cleared before the first ASSERT, which may leave the function early.
  // Otherwise it could go on pointing at the destroyed local object.
  SetMessageBoxes(nullptr);

  ASSERT_EQ(boxes.Log().size(), 2u);
  const BoxRecord& first = boxes.Log()[0];
  EXPECT_EQ(first.text, text);
  EXPECT_EQ(first.caption, "Init error");
  EXPECT_EQ(first.owner, nullptr);
  EXPECT_EQ(first.icon, BoxIcon::kError);
  EXPECT_EQ(first.buttons, BoxButtons::kOk);
  EXPECT_EQ(first.answer, BoxAnswer::kOk);
  EXPECT_EQ(boxes.Log()[1].owner, &owner_window);
  EXPECT_EQ(boxes.Log()[1].caption, "");
  // The carriage return and the double spaces must survive, so the search uses the original
  // string, with the caption on the line before it.
  EXPECT_NE(err.find("Init error\n" + text + "\n"), std::string::npos) << err;

  boxes.ClearLog();
  EXPECT_TRUE(boxes.Log().empty());
}
