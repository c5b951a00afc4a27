/*
 * Runs Backup and Restore on a given server or, when it is null, on the one GETSERVERDEFAULT
 * returns; with neither, the call does nothing. A Backup overload also unpacks a BackupOptions
 * into the positional form.
 */
#include "db/backup.h"

#include "db/registry.h"

namespace brovan {

void _BACKUPMYSQL(std::shared_ptr<TBrovanSrv> oServer, const std::vector<std::string>& aTables,
                  const std::string& cFile, bool lDrop, bool lOverwrite, long long nStep,
                  std::optional<std::string> cHeader, const std::string& cFooter, bool lCancel,
                  TBrovanSrv::BackupCallback bOnBackUp) {
    if (!oServer) oServer = GETSERVERDEFAULT();
    // Backup's result (true when no complete backup was written) is dropped here; a caller learns
    // of a failure only from the server's lError and its own reporting.
    if (oServer)
        oServer->Backup(aTables, cFile, lDrop, lOverwrite, nStep, std::move(cHeader), cFooter,
                        lCancel, std::move(bOnBackUp));
}

bool TBrovanSrv::Backup(const std::vector<std::string>& aTables, const std::string& cFile,
                        const BackupOptions& oOptions) {
    // An unset cHeader stays unset, so Backup writes its default header.
    return Backup(aTables, cFile, oOptions.lDrop, oOptions.lOverwrite, oOptions.nStep,
                  oOptions.cHeader, oOptions.cFooter, oOptions.lCancel, oOptions.bOnBackUp);
}

void _RESTOREMYSQL(std::shared_ptr<TBrovanSrv> oServer, const std::string& cFile, bool lCancel,
                   TBrovanSrv::RestoreCallback bOnRestore) {
    if (!oServer) oServer = GETSERVERDEFAULT();
    if (oServer) oServer->Restore(cFile, lCancel, std::move(bOnRestore));
}

}  // namespace brovan
