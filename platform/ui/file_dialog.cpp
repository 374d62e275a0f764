/* GetSaveFileNameA on Qt's own (not the desktop's) file dialog, modal on the
 * owner's thread. */
#include "ui_internal.h"

#include <QFileDialog>

#include <string.h>

namespace {

// Per-thread error code: reset at the start of each GetSaveFileNameA call and read by
// CommDlgExtendedError.
thread_local DWORD dialog_error = 0;

/* "Text\0*.txt\0All\0*.*\0\0" -> {"Text (*.txt)", "All (*.*)"} */
QStringList name_filters(LPCSTR filter)
{
    // Each description is followed by its pattern, and semicolons become spaces:
    // "Src\0*.c;*.h\0\0" gives "Src (*.c *.h)". The list stops at an empty description or at one
    // with no pattern after it.
    QStringList out;
    while (filter != nullptr && filter[0] != '\0') {
        const char *pattern = filter + strlen(filter) + 1;
        if (pattern[0] == '\0')
            break;
        QString patterns = QString::fromLatin1(pattern).replace(';', ' ');
        out << QString::fromLatin1(filter) + " (" + patterns + ")";
        filter = pattern + strlen(pattern) + 1;
    }
    return out;
}

} // namespace

extern "C" DWORD CommDlgExtendedError(void) { return dialog_error; }

extern "C" BOOL GetSaveFileNameA(LPOPENFILENAMEA ofn)
{
    dialog_error = 0;
    // A missing buffer, a zero size or no application object fails before any dialog is built.
    if (ofn == nullptr || ofn->lpstrFile == nullptr || ofn->nMaxFile == 0 || !ui::ensure_app()) {
        dialog_error = 0xFFFF; /* CDERR_DIALOGFAILURE */
        return FALSE;
    }
    // Runs the dialog on the calling thread. An empty string stands for cancel or no selection.
    auto run = [ofn](ui::Window *w) -> std::string {
        QFileDialog dialog(w != nullptr ? w->widget.data() : nullptr,
                           ofn->lpstrTitle != nullptr ? QString::fromLatin1(ofn->lpstrTitle) : QString());
        dialog.setObjectName("GetSaveFileNameA");
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // Overwriting is confirmed only when OFN_OVERWRITEPROMPT is set.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, (ofn->Flags & OFN_OVERWRITEPROMPT) == 0);
        const QStringList filters = name_filters(ofn->lpstrFilter);
        if (!filters.isEmpty())
            dialog.setNameFilters(filters);
        if (ofn->lpstrDefExt != nullptr)
            dialog.setDefaultSuffix(QString::fromLatin1(ofn->lpstrDefExt));
        if (ofn->lpstrInitialDir != nullptr)
            dialog.setDirectory(QString::fromLatin1(ofn->lpstrInitialDir));
        // Text already in the caller's buffer is preselected as the file name.
        if (ofn->lpstrFile[0] != '\0')
            dialog.selectFile(QString::fromLatin1(ofn->lpstrFile));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return "";
        return ui::to_ansi(dialog.selectedFiles().first());
    };
    std::string path;
    // With an owner, the dialog runs through on_owner. Without one, it runs only on the GUI
    // thread; anywhere else path stays empty and the call fails.
    if (ofn->hwndOwner != nullptr)
        path = ui::on_owner(ofn->hwndOwner, std::string(), [&](ui::Window &w) { return run(&w); });
    else if (ui::on_gui_thread())
        path = run(nullptr);
    if (path.empty())
        return FALSE;
    // The terminator counts: a 10-character path needs nMaxFile of at least 11.
    if (path.size() + 1 > ofn->nMaxFile) {
        dialog_error = FNERR_BUFFERTOOSMALL;
        const WORD needed = static_cast<WORD>(path.size() + 1);
        if (ofn->nMaxFile >= 2) /* the size it needs, in its first two bytes */
            memcpy(ofn->lpstrFile, &needed, sizeof needed);
        return FALSE;
    }
    memcpy(ofn->lpstrFile, path.c_str(), path.size() + 1);
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // For "/tmp/a.txt", nFileOffset is 5 and nFileExtension is 7. With no dot, or a dot only in
    // the directory part, nFileExtension points at the terminator.
    ofn->nFileOffset = static_cast<WORD>(slash == std::string::npos ? 0 : slash + 1);
    ofn->nFileExtension = static_cast<WORD>(
        dot == std::string::npos || (slash != std::string::npos && dot < slash) ? path.size() : dot + 1);
    return TRUE;
}
