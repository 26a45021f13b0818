// Templates in memory: lookups, positions and their sorting, copies, and the
// fields' types and flags taken from the definitions.
#include "metadata/templates.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "metadata/metadata_objects.h"
#include "util/unicode.h"

namespace corvela {
namespace {

// "name/group" of each field, in order.
std::string Fields(const TMetaTemplate& tmpl) {
  std::string out;
  for (int i = 0; i < tmpl.Count(); ++i) {
    if (i > 0) out += ' ';
    out += WideToUtf8(tmpl.FieldByIndex(i).Name()) + "/" + WideToUtf8(tmpl.FieldByIndex(i).Group());
  }
  return out;
}

std::string Names(const TMetaTemplates& templates) {
  std::string out;
  for (int i = 0; i < templates.Count(); ++i) {
    if (i > 0) out += ' ';
    out += WideToUtf8(templates.TemplateByIndex(i).Name());
  }
  return out;
}

class TemplatesTest : public ::testing::Test {
 protected:
  TMetaTemplate& Template(std::initializer_list<std::pair<const char16_t*, const char16_t*>> fields) {
    TMetaTemplate& tmpl = FTemplates.Add(u"Book");
    for (const auto& [name, group] : fields) tmpl.Add(name).SetGroup(group);
    return tmpl;
  }
  // FDefs must be declared before FTemplates, which keeps a pointer to it.
  TMetaFieldDefs FDefs{TQXFrameType::ftRef};
  TMetaTemplates FTemplates{TQXFrameType::ftRef, &FDefs};
};

TEST_F(TemplatesTest, SortingKeepsGroupsInTheOrderTheyFirstOccur) {
  const struct {
    std::vector<std::pair<const char16_t*, int>> wanted;  // field name, wanted index
    std::string sorted;
  } cases[] = {
      // Groups A, B, a become A, a, B: letter case does not part groups.
      {{}, "a1/A a2/a b1/B c1/c"},
      // A smaller wanted index moves a field forward within its group only.
      {{{u"a2", 0}}, "a2/a a1/A b1/B c1/c"},
      {{{u"c1", 0}}, "a1/A a2/a b1/B c1/c"},
      // Asked for the same place, the one moving up goes first.
      {{{u"a2", 0}, {u"a1", 0}}, "a2/a a1/A b1/B c1/c"},
      {{{u"a1", 9}}, "a2/a a1/A b1/B c1/c"},
  };
  for (const auto& c : cases) {
    TMetaTemplate& tmpl = Template({{u"a1", u"A"}, {u"b1", u"B"}, {u"a2", u"a"}, {u"c1", u"c"}});
    // Inside an update, SetIndex only records the wanted index. The sort happens in
    // EndUpdateFieldIndex.
    tmpl.BeginUpdateFieldIndex();
    for (const auto& [name, index] : c.wanted) tmpl.Fields(name).SetIndex(index);
    EXPECT_EQ(Fields(tmpl), "a1/A b1/B a2/a c1/c");  // nothing moves before the end
    tmpl.EndUpdateFieldIndex();
    // In the last case, a1 wants index 9. It is moved only within its group A/a, so it lands after
    // a2 and before b1.
    EXPECT_EQ(Fields(tmpl), c.sorted);
    FTemplates.Clear();
  }
}

TEST_F(TemplatesTest, FieldsMovedBeforeAnUpdateKeepTheirPlaceInIt) {
  TMetaTemplate& tmpl = Template({{u"a", u"G"}, {u"b", u"G"}, {u"c", u"G"}, {u"d", u"G"}});
  tmpl.Fields(u"d").SetIndex(0);  // outside an update: moved at once
  EXPECT_EQ(Fields(tmpl), "d/G a/G b/G c/G");
  // Wanted indexes left from before the move would put d back at the end.
  tmpl.BeginUpdateFieldIndex();
  tmpl.Fields(u"a").SetIndex(3);
  tmpl.EndUpdateFieldIndex();
  EXPECT_EQ(Fields(tmpl), "d/G b/G c/G a/G");
  // Index() reports the field's new position, 3.
  EXPECT_EQ(tmpl.Fields(u"a").Index(), 3);
  // The shared empty field has no position.
  EXPECT_EQ(EmptyTemplateField().Index(), -1);
}

TEST_F(TemplatesTest, LookupsThatFindNothingGiveTheSharedEmptyObjects) {
  // With no templates, Templates returns the shared empty template.
  EXPECT_EQ(&FTemplates.Templates(u"Book"), &EmptyTemplate());
  TMetaTemplate& hidden = FTemplates.Add(u"Hidden");
  hidden.SetVisible(false);
  TMetaTemplate& book = Template({{u"title", u""}});
  book.Fields(u"title").SetTitle(u"Title");
  FTemplates.Add(u"Thesis");

  EXPECT_EQ(&FTemplates.Templates(u"Book"), &book);
  // Templates falls back to the first template, even a hidden one. FindTemplate returns the empty
  // template instead.
  EXPECT_EQ(&FTemplates.Templates(u"Absent"), &hidden);  // the first one
  EXPECT_EQ(&FTemplates.Templates(u""), &hidden);
  EXPECT_EQ(&FTemplates.FindTemplate(u"Absent"), &EmptyTemplate());
  // Template names are matched with letter case.
  EXPECT_EQ(&FTemplates.FindTemplate(u"book"), &EmptyTemplate());
  EXPECT_EQ(&FTemplates.TemplateByVisibleIndex(0), &book);  // skips the hidden one
  EXPECT_EQ(FTemplates.TemplateByVisibleIndex(1).Name(), u"Thesis");
  EXPECT_EQ(&FTemplates.TemplateByVisibleIndex(2), &EmptyTemplate());
  EXPECT_EQ(&FTemplates.TemplateByIndex(3), &EmptyTemplate());
  EXPECT_EQ(&FTemplates.TemplateByIndex(-1), &EmptyTemplate());
  EXPECT_EQ(FTemplates.IndexOf(u""), -1);
  EXPECT_EQ(FTemplates.IndexOf(u"Thesis"), 2);

  EXPECT_EQ(&book.Fields(u"absent"), &EmptyTemplateField());
  EXPECT_EQ(&book.GetFieldByTitle(u"Title"), &book.Fields(u"title"));
  EXPECT_EQ(&book.GetFieldByTitle(u"TITLE"), &EmptyTemplateField());
  // GetFieldByTitle matches with letter case, but IndexOfTitle ignores it, so "TITLE" is found at
  // 0.
  EXPECT_EQ(book.IndexOfTitle(u"TITLE"), 0);
  EXPECT_EQ(book.IndexOfTitle(u"Year"), -1);
  EXPECT_EQ(book.IndexOf(u"title"), 0);
  // Field names are matched with letter case.
  EXPECT_EQ(book.IndexOf(u"Title"), -1);
}

TEST_F(TemplatesTest, RenamedTemplateIsFoundByItsNewNameOnly) {
  TMetaTemplate& book = FTemplates.Add(u"Book");
  FTemplates.Add(u"Thesis");
  book.SetName(u"Volume");
  // The lookup follows SetName, so after a rename only the new name finds the template.
  EXPECT_EQ(&FTemplates.FindTemplate(u"Volume"), &book);
  EXPECT_EQ(&FTemplates.FindTemplate(u"Book"), &EmptyTemplate());
}

TEST_F(TemplatesTest, TemplatesSortByWantedIndexInAnUpdate) {
  for (const char16_t* name : {u"A", u"Bb", u"Cc", u"Dd"}) FTemplates.Add(name);
  // Outside an update, the move happens at once and puts Dd first.
  FTemplates.TemplateByIndex(3).SetIndex(0);
  EXPECT_EQ(Names(FTemplates), "Dd A Bb Cc");
  FTemplates.BeginUpdateTemplateIndex();
  FTemplates.FindTemplate(u"A").SetIndex(3);
  FTemplates.FindTemplate(u"Cc").SetIndex(0);
  EXPECT_EQ(Names(FTemplates), "Dd A Bb Cc");
  FTemplates.EndUpdateTemplateIndex();
  // Worked through: Cc wants 0 and A wants 3. Dd stays at 0 and Bb at 2. Cc, moving up, goes
  // before Dd, which gives Cc Dd Bb A.
  EXPECT_EQ(Names(FTemplates), "Cc Dd Bb A");
  FTemplates.Move(0, 3);
  FTemplates.Delete(0);
  // Move(0, 3) gives Dd Bb A Cc. Deleting index 0 then removes Dd.
  EXPECT_EQ(Names(FTemplates), "Bb A Cc");
  EXPECT_EQ(&FTemplates.FindTemplate(u"Dd"), &EmptyTemplate());
  // Only indexes 0 to 2 exist now, so moving to 3 throws.
  EXPECT_THROW(FTemplates.Move(0, 3), Exception);
}

TEST_F(TemplatesTest, AssignCopiesEverythingButTheName) {
  TMetaTemplate& source = Template({{u"title", u"Main"}, {u"__mine", u"Own"}});
  source.SetTitle(u"Book");
  source.SetImageIndex(4);
  source.SetVisible(false);
  source.Fields(u"title").SetTitle(u"Main title");
  source.Fields(u"__mine").SetVisible(false);
  TMetaTemplate& copy = FTemplates.Add(u"Copy");
  copy.Add(u"old");
  // Assign replaces the old fields and makes copy the owner of the new ones.
  copy.Assign(source);
  EXPECT_EQ(copy.Name(), u"Copy");
  EXPECT_EQ(copy.Title(), u"Book");
  EXPECT_EQ(copy.ImageIndex(), 4);
  EXPECT_FALSE(copy.Visible());
  EXPECT_EQ(Fields(copy), "title/Main __mine/Own");
  EXPECT_EQ(copy.Fields(u"title").Title(), u"Main title");
  // GetField gives the field's title.
  EXPECT_EQ(copy.Fields(u"title").GetField(), u"Main title");
  EXPECT_EQ(copy.Fields(u"title").Owner(), &copy);
  EXPECT_FALSE(copy.Fields(u"__mine").Visible());
  EXPECT_EQ(&copy.Fields(u"old"), &EmptyTemplateField());

  TMetaTemplates all(TQXFrameType::ftRef, &FDefs);
  all.Assign(FTemplates);
  EXPECT_EQ(Names(all), "Book Copy");
  EXPECT_TRUE(all.SameTo(FTemplates));
  all.FindTemplate(u"Copy").Fields(u"title").SetGroup(u"Other");
  // A change of group alone is enough to make SameTo false.
  EXPECT_FALSE(all.SameTo(FTemplates));
}

TEST_F(TemplatesTest, FieldsTakeTypeAndFlagsFromTheirDefinitions) {
  TMetaFieldDef& year = FDefs.Add(u"year");
  year.SetFieldType(TFieldType::ftInteger);
  year.SetEditable(false);
  TMetaTemplate& tmpl = Template({{u"year", u""}, {u"unknown", u""}});
  tmpl.Fields(u"year").SetVisible(false);
  tmpl.Fields(u"year").SetEditable(true);  // a template field takes no such change
  tmpl.Fields(u"unknown").SetFieldType(TFieldType::ftDate);
  FTemplates.SynchronizeFields();
  const TMetaFieldTmpl& field = tmpl.Fields(u"year");
  EXPECT_EQ(field.FieldType(), TFieldType::ftInteger);
  // The definition's non-editable flag wins over SetEditable on the template field.
  EXPECT_FALSE(field.Editable());
  EXPECT_TRUE(field.Viewable());
  // Viewable and Visible are separate flags. Hiding the field leaves Viewable set.
  EXPECT_FALSE(field.Visible());
  // A field with no definition is reset to ftString, whatever type was set on it.
  EXPECT_EQ(tmpl.Fields(u"unknown").FieldType(), TFieldType::ftString);
  // Turning the definition back on does not turn the field back on.
  year.SetEditable(true);
  FTemplates.SynchronizeFields();
  EXPECT_FALSE(field.Editable());
}

}  // namespace
}  // namespace corvela
