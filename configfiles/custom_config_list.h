// The listing of one kind of configuration file in one place: the system
// list (the files that installation and updates put into the kind's folder
// below the data root) or the user list (the user's own files below the
// documents root). Each keeps its "index.dat" in that folder, rebuilt from
// the files' headers when missing. One list per kind and place, and the
// kind's usage data, are cached for the life of the process.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "configfiles/cfg_file_info.h"
#include "configfiles/cfg_file_observer.h"
#include "configfiles/config_file_type.h"
#include "configfiles/custom_config_data.h"
#include "configfiles/custom_config_item.h"
#include "configfiles/independent_config_list.h"

namespace corvela {

class TQXCustomConfigList : public TIndependentConfigList {
 public:
  // The kind of the files listed; every listing class of a kind sets its own.
  static constexpr TQXConfigFileType kCfgFileType = TQXConfigFileType::cftUnknown;

  explicit TQXCustomConfigList(bool isUser) : TQXCustomConfigList(kCfgFileType, isUser) {}
  // A list of any kind that has no listing class of its own.
  TQXCustomConfigList(TQXConfigFileType kind, bool isUser);
  ~TQXCustomConfigList() override;

  TQXConfigFileType CfgFileType() const { return FCfgFileType; }
  const TCfgFileInfoMatrix& InfoMatrix() const { return *FInfoMatrix; }
  bool IsUser() const { return FIsUser; }
  // The root element of an older XML listing of the class.
  virtual std::u16string RootName() const { return u"QXConfigList"; }
  // "index.dat" in the list's folder.
  std::u16string DefaultFileName() const;

  TQXCustomConfigItem* FindByName(std::u16string_view name) const;

  // The index file, or a rebuilt listing when there is none.
  void Load();
  // Lists the folder anew and writes the index file; a folder without files
  // of the kind leaves none (also not an older one), so the next Load looks
  // again.
  void RefreshCache();
  void Save() { SaveToFile(DefaultFileName()); }
  // Pinned items to the front; both groups keep their order.
  void SortPinnedFirst();

  // The cached lists of `TList`'s kind, made and loaded on first use. A list
  // whose loading fails is not kept, so the next call tries again.
  template <class TList = TQXCustomConfigList>
  static TList& InstanceSys() {
    return Checked<TList>(Instance(TList::kCfgFileType, false, &Make<TList>));
  }
  template <class TList = TQXCustomConfigList>
  static TList& InstanceUser() {
    return Checked<TList>(Instance(TList::kCfgFileType, true, &Make<TList>));
  }
  // The kind's usage data, made and loaded on first use. It stays cached also
  // when its loading fails: its next save keeps the damaged file aside.
  static TQXCustomConfigListData& InstanceData(TQXConfigFileType kind);
  // The item of that name in the system list, else in the user list: system
  // files win over user files of the same name.
  template <class TList = TQXCustomConfigList>
  static TQXCustomConfigItem* FindByNameAll(std::u16string_view name) {
    if (TQXCustomConfigItem* item = InstanceSys<TList>().FindByName(name)) return item;
    return InstanceUser<TList>().FindByName(name);
  }

  // Empties every cell of the cache, each before its object is freed.
  static void FreeInstances();

 protected:
  std::unique_ptr<TIndependentConfigItem> CreateItem() override;
  bool IsValidRoot(TXmlNode root) const override { return IsElement(root, RootName()); }
  void FileNameChanged(const std::u16string& fileName) override;

 private:
  using TFactory = std::unique_ptr<TQXCustomConfigList> (*)(bool isUser);
  template <class TList>
  static std::unique_ptr<TQXCustomConfigList> Make(bool isUser) {
    return std::make_unique<TList>(isUser);
  }
  static TQXCustomConfigList& Instance(TQXConfigFileType kind, bool isUser, TFactory make);
  template <class TList>
  static TList& Checked(TQXCustomConfigList& list) {
    auto* typed = dynamic_cast<TList*>(&list);
    if (!typed) ThrowOtherListClass(list.CfgFileType());
    return *typed;
  }
  [[noreturn]] static void ThrowOtherListClass(TQXConfigFileType kind);
  void ReloadBoundFile(void* Sender);

  TQXConfigFileType FCfgFileType;
  const TCfgFileInfoMatrix* FInfoMatrix;
  bool FIsUser;
  // The system list follows updates of its index file.
  std::unique_ptr<TQXCfgFileObserver> FObserver;
};

}  // namespace corvela
