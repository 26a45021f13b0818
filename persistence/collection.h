// Persistent containers: collections of items and lists of text lines.
#pragma once

#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "persistence/persistent.h"

namespace corvela {

class TCollection;

// Base of the objects a collection holds.
class TCollectionItem : public TPersistent {
 public:
  // The collection holding the item; null for an item on its own.
  TCollection* Collection() const { return FCollection; }

 private:
  template <class TItem>
  friend class TOwnedCollection;
  TCollection* FCollection = nullptr;
};

// A collection is persisted as its own published properties followed by one
// "o" element per item.
class TCollection : public TPersistent {
 public:
  virtual int Count() const = 0;
  virtual TCollectionItem& ItemAt(int index) = 0;
  virtual TCollectionItem& AddItem() = 0;
  virtual void Clear() = 0;
  // The published properties of the item class.
  virtual const TClassInfo& ItemClassInfo() const = 0;
};

// A collection that owns items of class TItem. A persisted collection class
// derives from it and declares its own class information.
template <class TItem>
class TOwnedCollection : public TCollection {
 public:
  int Count() const override { return static_cast<int>(FItems.size()); }
  TItem& ItemAt(int index) override { return *FItems.at(index); }
  const TItem& ItemAt(int index) const { return *FItems.at(index); }
  TItem& AddItem() override { return Add(); }
  const TClassInfo& ItemClassInfo() const override { return TItem::StaticClassInfo(); }

  TItem& Add() { return Adopt(std::make_unique<TItem>()); }
  // Takes over an item created on its own.
  TItem& Adopt(std::unique_ptr<TItem> item) {
    item->FCollection = this;
    TItem& added = *FItems.emplace_back(std::move(item));
    ItemAdded(added);
    return added;
  }
  void Delete(int index) {
    ItemRemoving(*FItems.at(index));
    FItems.erase(FItems.begin() + index);
  }
  void Clear() override {
    for (auto& item : FItems) ItemRemoving(*item);
    FItems.clear();
  }
  // Deletes every item `doomed` answers true for, keeping the others' order,
  // in one pass that asks about each item once, in order.
  template <class Predicate>
  void DeleteIf(Predicate doomed) {
    std::erase_if(FItems, [&](const std::unique_ptr<TItem>& item) {
      if (!doomed(std::as_const(*item))) return false;
      ItemRemoving(*item);
      return true;
    });
  }

 protected:
  // For collections that keep books about their items.
  virtual void ItemAdded(TItem&) {}
  virtual void ItemRemoving(TItem&) {}

 private:
  std::vector<std::unique_ptr<TItem>> FItems;
};

// An ordered list of text lines, persisted with a `Count` attribute and one
// element per non-empty line.
class TStringList : public TPersistent {
  QX_PERSISTENT_CLASS()

 public:
  int Count() const { return static_cast<int>(FLines.size()); }
  const std::u16string& operator[](int index) const { return FLines.at(index); }
  std::u16string& operator[](int index) { return FLines.at(index); }
  const std::vector<std::u16string>& Lines() const { return FLines; }
  void Add(std::u16string line) { FLines.push_back(std::move(line)); }
  void Clear() { FLines.clear(); }
  // Position of the first line equal to `text` regardless of letter case; -1 when none.
  int IndexOf(std::u16string_view text) const;

  // Every line followed by CR LF.
  std::u16string Text() const;
  // Lines split at CR LF, CR or LF; a final line break adds no empty line.
  void SetText(std::u16string_view text);
  // Lines joined by commas; a line holding a blank, a control character, a
  // comma or a double quote is double-quoted with inner quotes doubled.
  std::u16string CommaText() const;
  // Items separated by commas or blanks (spaces and control characters)
  // outside double quotes.
  void SetCommaText(std::u16string_view text);

 private:
  std::vector<std::u16string> FLines;
};

}  // namespace corvela
