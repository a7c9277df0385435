#pragma once
// A catalogue as the tests read it, from the song files under movies/ (scan) or from
// system/run.db (loadDb), with the status of the reading.
#include <memory>

#include "catalogue/CatalogueDatabase.h"
#include "catalogue/CatalogueScan.h"
#include "support/TestSupport.h"

namespace vemo::catalogue::test {

struct Loaded {
    SongCatalogue catalogue;
    vemo::Status status;
    ScanFailure failure() const { return status.ok() ? ScanFailure::None : status.error().codeAs<ScanFailure>(); }
};

inline std::unique_ptr<Loaded> scan(const vemo::test::TempHome& home, int mode, const ScanProgress& progress = {})
{
    auto s = std::make_unique<Loaded>();
    s->status = load_file(s->catalogue, home.path(), mode, progress);
    return s;
}

inline std::unique_ptr<Loaded> loadDb(const vemo::test::TempHome& home, int mode, const ScanProgress& progress = {})
{
    auto l = std::make_unique<Loaded>();
    l->status = load_database(l->catalogue, home.path(), mode, progress);
    return l;
}

}  // namespace vemo::catalogue::test
