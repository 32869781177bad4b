/*
 * Ties the window's rows to a list file on disk. Opening reads the file's lines, turns folders
 * into their images and skips repeats, then replaces the rows only once the user has agreed to
 * drop unsaved changes. Saving writes one row per item and marks the undo stack clean. Recent
 * paths live in QSettings, at most eight of them, newest first, and the menu is rebuilt from them
 * after each change. The title follows the current file and whether it is modified. Dialogs and
 * questions are held as callables that default to the Qt dialogs below.
 */
#include "ui/qt/list_files.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeySequence>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QUndoStack>
#include <QWidget>

#include <filesystem>
#include <span>
#include <string>
#include <unordered_set>

#include "base/error.h"
#include "base/escape.h"
#include "conversion/list_file.h"
#include "ui/model/dropped_files.h"
#include "ui/qt/list_history.h"

namespace veldrin {
namespace {

namespace fs = std::filesystem;

// Settings key under which the recent list paths are stored as a string list.
const QString kRecentKey = QStringLiteral("lists/recent");
constexpr qsizetype kRecentCount = 8;
const QStringList kListFilters = {QStringLiteral("Lists (*.txt) (*.txt)"), QStringLiteral("All files (*) (*)")};

// QFile::encodeName gives the name in the local file-name encoding, so the path matches the bytes
// the file system uses.
fs::path ToPath(const QString& pFileName) { return fs::path(QFile::encodeName(pFileName).toStdString()); }

QString DefaultOpenListDialog(QWidget* pParent, const QString& pFolder) {
    QFileDialog dialog(pParent, QStringLiteral("Open List"), pFolder);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilters(kListFilters);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // An empty string means the dialog was cancelled, and callers do nothing then.
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

QString DefaultSaveListDialog(QWidget* pParent, const QString& pProposed) {
    QFileDialog dialog(pParent, QStringLiteral("Save List"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilters(kListFilters);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.selectFile(pProposed);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

// An empty pList means the list has never been saved, so there is no name to show.
ListFiles::Answer DefaultUnsavedQuestion(QWidget* pParent, const QString& pList) {
    const QString text = pList.isEmpty() ? QStringLiteral("The list has not been saved.")
                                         : QStringLiteral("%1 has changes that are not saved.").arg(pList);
    const auto answer =
        QMessageBox::question(pParent, QStringLiteral("Veldrin"), text,
                              QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    // Any button other than Save or Discard, including closing the box, counts as Cancel.
    return answer == QMessageBox::Save      ? ListFiles::Answer::Save
           : answer == QMessageBox::Discard ? ListFiles::Answer::Discard
                                            : ListFiles::Answer::Cancel;
}

bool DefaultLeaveOutQuestion(QWidget* pParent, std::size_t pCount) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Veldrin"),
                    pCount == 1 ? QStringLiteral("1 image cannot be converted")
                                : QStringLiteral("%1 images cannot be converted").arg(pCount),
                    QMessageBox::NoButton, pParent);
    QPushButton* leaveOut = box.addButton(QStringLiteral("&Leave Them Out"), QMessageBox::AcceptRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(leaveOut);
    box.exec();
    // Only the Leave Them Out button gives true; Cancel or closing the box gives false.
    return box.clickedButton() == leaveOut;
}

// The images a list names, as -T takes them: a folder line gives the folder's
// images (a named folder is refused), a file already listed is taken once.
// Files that are gone are left out and counted.
struct ListedItems {
    std::vector<ResourceItem> Items;
    std::size_t Missing = 0;
    std::string FirstMissing;
};

// The set is keyed by native path, so only the first mention of a file is kept, along with its
// name and own encoding.
void AddListed(ListedItems& pListed, std::unordered_set<std::string>& pSeen, const fs::path& pPath,
               const ListLine* pLine) {
    if (!pSeen.insert(pPath.native()).second) {
        return;
    }
    // A filesystem_error while building the item counts the file as missing instead of failing the
    // whole list.
    try {
        ResourceItem item(pPath);
        if (pLine != nullptr && pLine->Name) {
            item.SetInstanceName(*pLine->Name);
        }
        // Images found inside a folder come with a null line, so they get no override.
        item.SetEncodingOverride(pLine != nullptr ? pLine->OwnEncoding : std::nullopt);
        pListed.Items.push_back(std::move(item));
    } catch (const fs::filesystem_error&) {
        // The post-increment keeps only the first missing path, escaped, for the notice.
        if (pListed.Missing++ == 0) {
            pListed.FirstMissing = EscapeControlCharacters(pPath.native());
        }
    }
}

ListedItems ItemsOf(const std::vector<ListLine>& pLines) {
    ListedItems listed;
    std::unordered_set<std::string> seen;
    for (const ListLine& line : pLines) {
        // Making the path absolute and normal lets "a/./b.png" and "a/b.png" count as one file.
        const fs::path path = fs::absolute(line.Path).lexically_normal();
        std::error_code ignored;
        // A path whose status cannot be read is treated as a file, and AddListed then counts it as
        // missing if it cannot be opened.
        if (!fs::is_directory(path, ignored)) {
            AddListed(listed, seen, path, &line);
            continue;
        }
        // A folder line with a name or an encoding stops the whole read; line.Where prefixes the
        // message.
        if (line.Name || line.OwnEncoding) {
            throw Error(line.Where + EscapeControlCharacters(line.Path.native()) +
                        " is a folder: only an image can be given " +
                        (line.Name ? "a name" : "an encoding of its own"));
        }
        for (const fs::path& image : CollectDroppedFiles({path}).Images) {
            AddListed(listed, seen, image, nullptr);
        }
    }
    return listed;
}

}  // namespace

ListFiles::ListFiles(QWidget* pWindow, const ResourceList& pList, ListHistory& pHistory, Replace pReplace,
                     Notice pNotice)
    : QObject(pWindow),
      m_window(pWindow),
      m_list(pList),
      m_history(pHistory),
      m_replace(std::move(pReplace)),
      m_notice(std::move(pNotice)),
      m_openDialog(DefaultOpenListDialog),
      m_saveDialog(DefaultSaveListDialog),
      m_unsaved(DefaultUnsavedQuestion),
      m_leaveOut(DefaultLeaveOutQuestion) {
    m_openAction = new QAction(QStringLiteral("Open &List…"), this);
    m_openAction->setObjectName(QStringLiteral("openListAction"));
    m_saveAction = new QAction(QStringLiteral("&Save List"), this);
    m_saveAction->setObjectName(QStringLiteral("saveListAction"));
    m_saveAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    m_saveAsAction = new QAction(QStringLiteral("Save List &As…"), this);
    m_saveAsAction->setObjectName(QStringLiteral("saveListAsAction"));
    m_recentMenu = new QMenu(QStringLiteral("Recent Lis&ts"), pWindow);
    m_recentMenu->setObjectName(QStringLiteral("recentListsMenu"));
    connect(m_openAction, &QAction::triggered, this, [this] {
        const QString folder = m_strCurrent.isEmpty() ? QString() : QFileInfo(m_strCurrent).absolutePath();
        const QString path = m_openDialog(m_window, folder);
        if (!path.isEmpty()) {
            Open(path);
        }
    });
    connect(m_saveAction, &QAction::triggered, this, &ListFiles::Save);
    connect(m_saveAsAction, &QAction::triggered, this, &ListFiles::SaveAs);
    connect(&m_history.Stack(), &QUndoStack::cleanChanged, this, &ListFiles::UpdateTitle);
    UpdateRecentMenu();
}

// Files missing at open keep the list modified even while the undo stack is clean, so the user is
// asked before the rows go.
bool ListFiles::Modified() const { return m_bIncomplete || !m_history.Stack().isClean(); }

QStringList ListFiles::RecentLists() { return QSettings().value(kRecentKey).toStringList(); }

// A list refused leaves the rows alone without asking anything.
bool ListFiles::Open(const QString& pPath) {
    ListedItems listed;
    try {
        // A read error returns before MayReplace, so a refused list never asks the user anything.
        listed = ItemsOf(ReadListFile(ToPath(pPath).native(), false));
    } catch (const Error& e) {
        m_notice(QStringLiteral("error: ") + QString::fromStdString(EscapeControlCharacters(e.what())));
        return false;
    }
    if (!MayReplace()) {
        return false;
    }
    m_replace(std::move(listed.Items));
    m_history.Reset();
    m_strCurrent = QFileInfo(pPath).absoluteFilePath();
    // Set before UpdateTitle so that the title shows the asterisk right away when images were
    // missing.
    m_bIncomplete = listed.Missing > 0;
    Remember(m_strCurrent);
    UpdateTitle();
    if (listed.Missing > 0) {
        m_notice(QStringLiteral("%1 of the list's images were not found, %2 among them")
                     .arg(listed.Missing)
                     .arg(QString::fromStdString(listed.FirstMissing)));
    }
    return true;
}

// A list that has never been saved goes through the save dialog.
bool ListFiles::Save() { return m_strCurrent.isEmpty() ? SaveAs() : SaveTo(m_strCurrent); }

bool ListFiles::SaveAs() {
    const QString proposed = m_strCurrent.isEmpty() ? QStringLiteral("list.txt") : m_strCurrent;
    const QString path = m_saveDialog(m_window, proposed);
    // A cancelled dialog returns false and writes nothing.
    return !path.isEmpty() && SaveTo(path);
}

// The list's folder decides which paths are written relative to it.
bool ListFiles::SaveTo(const QString& pPath) {
    // The absolute path is also what becomes the current list and the recent entry.
    const QString absolute = QFileInfo(pPath).absoluteFilePath();
    std::vector<ListRow> rows;
    rows.reserve(m_list.Size());
    for (const ResourceItem& item : m_list.Items()) {
        rows.push_back({item.FileName(), item.InstanceName(), item.EncodingOverride()});
    }
    try {
        // On failure the current file, the clean state and the title are left as they were.
        SaveListFile(rows, ToPath(absolute));
    } catch (const Error& e) {
        m_notice(QStringLiteral("error: ") + QString::fromStdString(EscapeControlCharacters(e.what())));
        return false;
    }
    m_strCurrent = absolute;
    m_bIncomplete = false;
    // This also emits cleanChanged, which is connected to UpdateTitle.
    m_history.Stack().setClean();
    Remember(absolute);
    UpdateTitle();
    return true;
}

// Without a list file, closing never asks, even when there are rows.
bool ListFiles::MayClose() { return m_strCurrent.isEmpty() || MayReplace(); }

// Rows the user collected and did not save are not dropped without a word.
bool ListFiles::MayReplace() {
    // No question is asked when nothing changed, or when there is no file and no rows.
    if (!Modified() || (m_strCurrent.isEmpty() && m_list.Size() == 0)) {
        return true;
    }
    // Only the file name is shown, or an empty string when the list has never been saved.
    switch (m_unsaved(m_window, m_strCurrent.isEmpty() ? QString() : QFileInfo(m_strCurrent).fileName())) {
    case Answer::Save:
        // A save that fails or is cancelled returns false, so the rows are kept.
        return Save();
    case Answer::Discard:
        return true;
    case Answer::Cancel:
        break;
    }
    return false;
}

bool ListFiles::AskLeaveOut(std::size_t pCount) { return m_leaveOut(m_window, pCount); }

// Moves the path to the front and drops older copies: with [A, B, C], remembering B gives [B, A,
// C]. The list is then cut to eight entries.
void ListFiles::Remember(const QString& pPath) {
    QStringList recent = RecentLists();
    recent.removeAll(pPath);
    recent.prepend(pPath);
    while (recent.size() > kRecentCount) {
        recent.removeLast();
    }
    QSettings().setValue(kRecentKey, recent);
    UpdateRecentMenu();
}

void ListFiles::UpdateRecentMenu() {
    // Clearing the menu removes the actions from the previous build before the new ones are added.
    m_recentMenu->clear();
    const QStringList recent = RecentLists();
    for (qsizetype i = 0; i < recent.size(); ++i) {
        const QString& path = recent[i];
        // Entries are numbered from 1, and the & makes each number its accelerator.
        QAction* action = m_recentMenu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(path));
        connect(action, &QAction::triggered, this, [this, path] { Open(path); });
    }
    // The menu is disabled when there is no recent list.
    m_recentMenu->setEnabled(!recent.isEmpty());
}

// "list.txt* - Veldrin" while it has changes; the window's own title without a list file.
void ListFiles::UpdateTitle() {
    if (m_strCurrent.isEmpty()) {
        m_window->setWindowTitle(QStringLiteral("Veldrin"));
        m_window->setWindowModified(false);
        return;
    }
    // Qt shows "[*]" as an asterisk only while the window is marked modified.
    m_window->setWindowTitle(QFileInfo(m_strCurrent).fileName() + QStringLiteral("[*] - Veldrin"));
    m_window->setWindowModified(Modified());
}

}  // namespace veldrin
