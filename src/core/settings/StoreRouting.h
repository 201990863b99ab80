#pragma once
// Where a group of settings is read from and written to: a key path of the
// per-user store, or an ini-style file. The callers only say how to read or
// write a sectioned store.

#include <string>

#include "core/base/SectionedStore.h"
#include "core/settings/IniStore.h"
#include "core/settings/UserStore.h"

namespace kelvix {

template <class TRead>
void ReadFromUserStorePath(const std::string& Path, TRead&& Read)
{
    const TUserStoreKey key(UserStore(), Path);
    Read(static_cast<const ISectionedStore&>(key));
}

// One update of the store file for all the writes.
template <class TWrite>
void WriteToUserStorePath(const std::string& Path, TWrite&& Write)
{
    IUserStore& store = UserStore();
    TUserStoreUpdate update(store);
    TUserStoreKey key(store, Path);
    Write(static_cast<ISectionedStore&>(key));
}

template <class TRead>
void ReadFromIniFile(const std::string& FileName, TRead&& Read)
{
    const TIniFileStore file(FileName);
    Read(static_cast<const ISectionedStore&>(file));
}

template <class TWrite>
void WriteToIniFile(const std::string& FileName, TWrite&& Write)
{
    TIniFileStore file(FileName);
    Write(static_cast<ISectionedStore&>(file));
    file.UpdateFile();
}

}  // namespace kelvix
