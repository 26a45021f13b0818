/*
 * These tests check TIndependentConfigItem in three ways: the state of a new item, copying a
 * loaded file's header into an item with Synchronize, and copying one item into another with
 * Assign. Snapshot joins every field into one string, so a single comparison checks them all. An
 * item's Name comes from the name passed when its file is loaded, not from the header.
 */
#include "configfiles/independent_config_item.h"

#include <gtest/gtest.h>

#include <string>

#include "util/unicode.h"

namespace corvela {
namespace {

std::string U8(std::u16string_view text) { return WideToUtf8(text); }

// Every field of an item, for comparing two.
std::string Snapshot(const TIndependentConfigItem& i) {
  // The text fields are joined first. The dates and version follow through std::to_string, so a
  // zero date reads "0.000000". The last part tells a group header from a file.
  return U8(i.Category() + u"|" + i.Creator() + u"|" + i.Data() + u"|" + i.Name() + u"|" + i.Source() + u"|" +
            i.Title() + u"|" + i.Subject()) +
         "|" + std::to_string(i.DateCreated()) + "|" + std::to_string(i.DateModified()) + "|" +
         std::to_string(i.Version()) + "|" + (i.IsGroupHeader() ? "group" : "file");
}

TEST(IndependentConfigItem, NewItemIsEmptyAtTheCurrentVersion) {
  const TIndependentConfigItem item;
  // In a new item every text is empty, both dates are zero, the version is 200 and the item is a
  // file, not a group header.
  EXPECT_EQ(Snapshot(item), "|||||||0.000000|0.000000|200|file");
  EXPECT_EQ(item.Owner(), nullptr);
}

TEST(IndependentConfigItem, SynchronizeTakesTheListedHeaderOfAFile) {
  TIndependentConfigFile file;
  file.LoadFromString(
      u"<QXConfigFile><Desc Category=\"Cat\" Creator=\"Me\" Data=\"D\" DateModified=\"2022-01-02 03:04:05\" "
      u"DateCreated=\"2020-05-06\" DepMod=\"Mod\" Memo=\"M\" Source=\"S\" Title=\"APA Style\" Version=\"250\" "
      u"Subject=\"Sub\"/><Def/></QXConfigFile>",
      u"APA");
  TIndependentConfigItem item;
  // The flag is set before Synchronize, and the check at the end shows that Synchronize keeps it.
  item.SetIsGroupHeader(true);
  EXPECT_EQ(&item.Synchronize(file), &item);
  EXPECT_EQ(U8(item.Category()), "Cat");
  EXPECT_EQ(U8(item.Creator()), "Me");
  EXPECT_EQ(U8(item.Data()), "D");
  EXPECT_EQ(item.DateCreated(), file.DateCreated());
  EXPECT_EQ(item.DateModified(), file.DateModified());
  // The name is the second argument of LoadFromString, not a header attribute.
  EXPECT_EQ(U8(item.Name()), "APA");
  EXPECT_EQ(U8(item.Source()), "S");
  EXPECT_EQ(U8(item.Title()), "APA Style");
  EXPECT_EQ(item.Version(), 250);
  EXPECT_EQ(U8(item.Subject()), "Sub");
  EXPECT_TRUE(item.IsGroupHeader());
}

TEST(IndependentConfigItem, AssignCopiesEverythingButTheOwner) {
  // Owners are only compared, never used here.
  alignas(8) char listA = 0, listB = 0;
  // The chars only supply distinct addresses. The cast pointers are compared and never
  // dereferenced.
  auto* ownerA = reinterpret_cast<TIndependentConfigList*>(&listA);
  auto* ownerB = reinterpret_cast<TIndependentConfigList*>(&listB);
  TIndependentConfigFile file;
  file.LoadFromString(
      u"<R><Desc Category=\"C\" Creator=\"Cr\" Data=\"D\" DateModified=\"2022-01-02\" "
      u"DateCreated=\"2020-05-06 07:08:09\" Source=\"S\" Title=\"T\" Version=\"150\" Subject=\"Su\"/>"
      u"<Def/></R>",
      u"N");
  TIndependentConfigItem source(ownerA);
  // Synchronize returns the item itself, so the flag can be set in the same chain.
  source.Synchronize(file).SetIsGroupHeader(true);
  TIndependentConfigItem copy(ownerB);
  copy.Assign(source);
  EXPECT_EQ(Snapshot(copy), Snapshot(source));
  // Assign keeps the target's own owner.
  EXPECT_EQ(copy.Owner(), ownerB);
}

}  // namespace
}  // namespace corvela
