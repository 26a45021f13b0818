/*
 * Keeps one system list, one user list and one usage data per kind in a table indexed by the
 * kind's value. Each is made and loaded on its first request and held until FreeInstances. A list
 * loads its index file or, without one, rebuilds it from its folder. Only the system list has an
 * observer, so only it reloads when its index file changes from outside.
 */
#include "configfiles/custom_config_list.h"

#include <array>
#include <utility>

#include "configfiles/cfg_file_info_matrices.h"
#include "persistence/file_errors.h"
#include "persistence/file_ops.h"
#include "util/exception.h"
#include "util/format.h"
#include "util/translate.h"

namespace corvela {
namespace {

struct TInstanceCells {
  std::unique_ptr<TQXCustomConfigListData> Data;
  std::unique_ptr<TQXCustomConfigList> Sys;
  std::unique_ptr<TQXCustomConfigList> User;
};

// One set of cells per kind, at the position of the kind's value.
std::array<TInstanceCells, std::size(kConfigFileTypes)> gInstances;

TInstanceCells& CellsOf(TQXConfigFileType kind) {
  // The kinds' table raises for a value outside the kinds.
  CfgFileInfoMatrices(kind);
  return gInstances[static_cast<size_t>(kind)];
}

template <class T>
void FreeCell(std::unique_ptr<T>& cell) {
  // The cell is already empty while the object's destructor runs, so nothing reaches the
  // half-destroyed object through the cache.
  std::unique_ptr<T> object = std::move(cell);
}

}  // namespace

TQXCustomConfigList::TQXCustomConfigList(TQXConfigFileType kind, bool isUser)
    : FCfgFileType(kind), FInfoMatrix(&CfgFileInfoMatrices(kind)), FIsUser(isUser) {
  // The user list gets no observer, so FileNameChanged does nothing for it.
  if (!FIsUser)
    FObserver = std::make_unique<TQXCfgFileObserver>(CfgFileReloadEvent<&TQXCustomConfigList::ReloadBoundFile>(*this),
                                                     FCfgFileType);
}

TQXCustomConfigList::~TQXCustomConfigList() = default;

std::u16string TQXCustomConfigList::DefaultFileName() const {
  return (FIsUser ? FInfoMatrix->PathUser() : FInfoMatrix->PathSys()) + u"index.dat";
}

TQXCustomConfigItem* TQXCustomConfigList::FindByName(std::u16string_view name) const {
  return dynamic_cast<TQXCustomConfigItem*>(TIndependentConfigList::FindByName(name));
}

void TQXCustomConfigList::Load() {
  const std::u16string fileName = DefaultFileName();
  if (FileExists(fileName))
    LoadFromFile(fileName);
  else
    RefreshCache();
}

void TQXCustomConfigList::RefreshCache() {
  LoadFromFolder(FIsUser ? FInfoMatrix->PathUser() : FInfoMatrix->PathSys(), FInfoMatrix->FileExt());
  // Save writes the listing just read from the folder into "index.dat" there.
  if (Count() > 0) {
    Save();
    return;
  }
  // An index left from files since removed would answer the next Load.
  const std::u16string fileName = DefaultFileName();
  if (FileExists(fileName) && !DeleteFile(fileName)) throw CreateDeleteFileError(fileName);
}

void TQXCustomConfigList::SortPinnedFirst() {
  MoveToFront([](const TIndependentConfigItem& item) {
    const auto* custom = dynamic_cast<const TQXCustomConfigItem*>(&item);
    // Items of any other class count as not pinned.
    return custom && custom->Pinned();
  });
}

TQXCustomConfigList& TQXCustomConfigList::Instance(TQXConfigFileType kind, bool isUser, TFactory make) {
  // Every listing class of a kind shares this cell; Checked raises when another class made the
  // cached list.
  std::unique_ptr<TQXCustomConfigList>& cell = isUser ? CellsOf(kind).User : CellsOf(kind).Sys;
  if (!cell) {
    // A list that failed to load would pass for an empty folder.
    std::unique_ptr<TQXCustomConfigList> list = make(isUser);
    // Load runs before the list enters the cell, so an exception frees the list and leaves the
    // cell empty.
    list->Load();
    cell = std::move(list);
  }
  return *cell;
}

TQXCustomConfigListData& TQXCustomConfigList::InstanceData(TQXConfigFileType kind) {
  std::unique_ptr<TQXCustomConfigListData>& cell = CellsOf(kind).Data;
  if (!cell) {
    // Stored before Load, so the cell keeps the data even when Load raises.
    cell = std::make_unique<TQXCustomConfigListData>(&CfgFileInfoMatrices(kind));
    cell->Load();
  }
  return *cell;
}

void TQXCustomConfigList::FreeInstances() {
  for (TInstanceCells& cells : gInstances) {
    FreeCell(cells.Data);
    FreeCell(cells.Sys);
    FreeCell(cells.User);
  }
}

void TQXCustomConfigList::ThrowOtherListClass(TQXConfigFileType kind) {
  throw Exception(
      Format(Translate(u"The configuration file kind %d is listed by another class"), {static_cast<int>(kind)}));
}

std::unique_ptr<TIndependentConfigItem> TQXCustomConfigList::CreateItem() {
  // Each item gets this list as its owner, and the item's usage lookup casts that owner back to
  // find the kind.
  return std::make_unique<TQXCustomConfigItem>(this);
}

void TQXCustomConfigList::FileNameChanged(const std::u16string& fileName) {
  // Each load or save of the system list points its observer at the new path.
  if (FObserver) FObserver->SetFileName(fileName);
}

// A copy of the path: the reload rebinds the observer.
void TQXCustomConfigList::ReloadBoundFile(void* /*Sender*/) { LoadFromFile(std::u16string(FObserver->FileName())); }

}  // namespace corvela
