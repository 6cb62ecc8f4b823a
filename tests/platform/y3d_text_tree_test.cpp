// The flat statement tree of a ".y3d" text: it says what the nested records
// say, statement by statement, across its blocks of storage, and the two
// convert into each other without loss.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/y3d_loader.h"
#include "platform/y3d_text_tree.h"
#include "platform/y3d_writer.h"

namespace {

// The statements of a block of the tree against the same block as records.
void ExpectSame(const Y3D_statements& tree, const std::vector<S_y3d_node>& nodes,
                const std::string& where) {
  ASSERT_EQ(tree.size(), nodes.size()) << where;
  size_t i = 0;
  for (const Y3D_statement& s : tree) {
    const S_y3d_node& n = nodes[i];
    const std::string here = where + "/" + n.key + "#" + std::to_string(i++);
    EXPECT_EQ(s.key, n.key) << here;
    EXPECT_EQ(s.line, n.line) << here;
    EXPECT_EQ(s.block, n.block) << here;
    ASSERT_EQ(s.args.size(), n.args.size()) << here;
    for (size_t k = 0; k < n.args.size(); ++k) {
      EXPECT_EQ(s.args[k].kind, n.args[k].kind) << here << " value " << k;
      EXPECT_EQ(s.args[k].number, n.args[k].number) << here << " value " << k;
      EXPECT_EQ(s.args[k].text, n.args[k].text) << here << " value " << k;
    }
    ExpectSame(s.children, n.children, here);
  }
}

void ExpectSameDocs(const S_y3d_doc& a, const S_y3d_doc& b) {
  EXPECT_EQ(a.version, b.version);
  EXPECT_EQ(a.kind, b.kind);
  EXPECT_EQ(Y3DWriteText(a), Y3DWriteText(b));
}

// A text that crosses every storage block more than once: thousands of
// statements and values, hundreds of keys (the key table grows), strings
// that fill many text blocks, deep and empty blocks, statements on one line.
std::string LargeText() {
  std::string text = "y3d 1 model\n";
  for (int b = 0; b < 40; ++b) {
    text += "block_" + std::to_string(b) + " \"" +
            std::string(700, static_cast<char>('a' + b % 26)) + "\" {\n";
    for (int i = 0; i < 300; ++i) {
      text += (i % 7 ? "v " : "key" + std::to_string(b * 300 + i) + " ") + std::to_string(i) +
              " -0.5 1e-3 word" + std::to_string(i % 5) + " \"s\\\"" + std::to_string(i) + "\"\n";
      if (i % 50 == 0) text += "empty { }\nnest { a { b { c 1 } } }; after 2; x\n";
    }
    text += "}\n";
  }
  return text;
}

}  // namespace

TEST(Y3DTextTree, SaysWhatTheNestedRecordsSay) {
  Y3D_writer w("scene");
  auto root = w.Root();
  root.Block("material", {"paint"}).Set("color", {0.5f, 0.25f, 1});
  auto sector = root.Frame("sector", "yard");
  sector.Pos({1, 2, 3}).Type("SECT");
  sector.Frame("dummy", "a \"b\" \\c").Set("pos", {0.1f, 1e-7f, -3.4e38f}).Hidden();
  root.Set("fog", {10, 200});
  for (const std::string& text : {w.Text(), LargeText()}) {
    Y3D_text_tree tree;
    S_y3d_doc doc;
    std::string error;
    ASSERT_EQ(Y3DParseText(text, tree, &error), Y3D_OK) << error;
    ASSERT_EQ(Y3DParseText(text, doc, &error), Y3D_OK) << error;
    EXPECT_EQ(tree.kind, doc.kind);
    EXPECT_EQ(tree.version, doc.version);
    ExpectSame(tree.Body(), doc.body, "");
    // Both ways round.
    S_y3d_doc back;
    Y3D_text_tree::FromDoc(doc).ToDoc(back);
    ExpectSameDocs(back, doc);
    EXPECT_EQ(Y3DWriteText(doc), Y3DWriteText([&] {
                S_y3d_doc d;
                tree.ToDoc(d);
                return d;
              }()));
  }
}

TEST(Y3DTextTree, KeepsWhatOnlyADocumentBuiltInCodeHolds) {
  // Statements below one without a block, a text longer than a storage
  // block, a number no text gives, and nesting deeper than a text may go.
  S_y3d_doc doc;
  doc.kind = "model";
  S_y3d_node& top = doc.body.emplace_back();
  top.key = "top";
  top.line = 7;
  top.children.emplace_back().key = "under";
  S_y3d_value long_text;
  long_text.kind = S_y3d_value::kString;
  long_text.text = std::string(40000, 'x');
  top.args.push_back(long_text);
  S_y3d_value infinite;
  infinite.number = -HUGE_VAL;
  top.args.push_back(infinite);
  std::vector<S_y3d_node>* level = &doc.body;
  for (int depth = 0; depth < 40; ++depth) {
    S_y3d_node& n = level->emplace_back();
    n.key = "d" + std::to_string(depth);
    n.block = true;
    level = &n.children;
  }
  level->emplace_back().key = "bottom";

  const Y3D_text_tree tree = Y3D_text_tree::FromDoc(doc);
  ExpectSame(tree.Body(), doc.body, "");
  S_y3d_doc back;
  tree.ToDoc(back);
  ExpectSame(tree.Body(), back.body, "");
  const Y3D_statement first = *tree.Body().begin();
  EXPECT_FALSE(first.block);
  EXPECT_EQ(first.children.size(), 1u);
  EXPECT_EQ(first.args[0].text.size(), 40000u);
}

TEST(Y3DTextTree, AFailedParseKeepsTheHeaderAndNoStatement) {
  Y3D_text_tree tree;
  std::string error;
  EXPECT_EQ(Y3DParseText("y3d 1 anim\nlength 5\ntrack \"a\" {\n", tree, &error),
            Y3DERR_FILECORRUPTED);
  EXPECT_EQ(error, "line 4: missing }");
  EXPECT_EQ(tree.kind, "anim");
  EXPECT_EQ(tree.StatementCount(), 0u);
  EXPECT_TRUE(tree.Body().empty());
  // The same tree reads a good text afterwards.
  ASSERT_EQ(Y3DParseText("y3d 1 shadow\nsize 1 2 3\n", tree), Y3D_OK);
  EXPECT_EQ((*tree.Body().begin()).args[2].number, 3.0);
}

// A document larger than the heap chunks takes memory of its own from the
// system: every value stays in place as it grows and after the tree moves.
TEST(Y3DTextTree, ALargeDocumentKeepsEveryValueAcrossItsChunks) {
  std::string text = "y3d 1 model\nmesh {\n";
  constexpr int kRows = 200000;
  for (int i = 0; i < kRows; ++i)
    text += "  vertex " + std::to_string(i) + " -0.5 " + std::to_string(i % 97) + ".25\n";
  text += "}\n";
  Y3D_text_tree parsed;
  ASSERT_EQ(Y3DParseText(text, parsed), Y3D_OK);
  const Y3D_text_tree tree = std::move(parsed);
  EXPECT_EQ(parsed.StatementCount(), 0u);
  ASSERT_EQ(tree.StatementCount(), size_t{kRows} + 1);
#if defined(__linux__)
  EXPECT_GT(tree.MappedBytes(), 0u);
#endif
  int i = 0, wrong = 0;
  for (const Y3D_statement& s : (*tree.Body().begin()).children) {
    wrong += s.key != "vertex" || s.args.size() != 3 || s.args[0].number != double(i) ||
             s.args[1].number != -0.5 || s.args[2].number != double(i % 97) + 0.25;
    ++i;
  }
  EXPECT_EQ(i, kRows);
  EXPECT_EQ(wrong, 0);
}
