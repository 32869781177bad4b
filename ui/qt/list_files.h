#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <vector>

#include "ui/model/resource_list.h"

class QAction;
class QMenu;
class QWidget;

namespace veldrin {

class ListHistory;

// The list as a file: File > Open List…, Save List, Save List As… and Recent
// Lists, in the format veldrin-pack -T reads (conversion/list_file.h), the
// window's title with the open list's name and a mark while it has changes
// not saved, and the questions about those changes and about rows that
// cannot be converted. Dialogs and questions are replaceable so that tests
// need no user.
class ListFiles : public QObject {
    Q_OBJECT

public:
    enum class Answer { Save, Discard, Cancel };
    using OpenListDialog = std::function<QString(QWidget* pParent, const QString& pFolder)>;
    using SaveListDialog = std::function<QString(QWidget* pParent, const QString& pProposed)>;
    // pList: the list file's name, empty when the list was never saved.
    using UnsavedQuestion = std::function<Answer(QWidget* pParent, const QString& pList)>;
    // Whether to convert without the pCount images that cannot be converted.
    using LeaveOutQuestion = std::function<bool(QWidget* pParent, std::size_t pCount)>;
    // Puts what a list file holds in place of the window's rows.
    using Replace = std::function<void(std::vector<ResourceItem> pItems)>;
    using Notice = std::function<void(const QString& pText)>;

    ListFiles(QWidget* pWindow, const ResourceList& pList, ListHistory& pHistory, Replace pReplace, Notice pNotice);

    void SetOpenListDialog(OpenListDialog pDialog) { m_openDialog = std::move(pDialog); }
    void SetSaveListDialog(SaveListDialog pDialog) { m_saveDialog = std::move(pDialog); }
    void SetUnsavedQuestion(UnsavedQuestion pQuestion) { m_unsaved = std::move(pQuestion); }
    void SetLeaveOutQuestion(LeaveOutQuestion pQuestion) { m_leaveOut = std::move(pQuestion); }

    QAction* OpenAction() const { return m_openAction; }
    QAction* SaveAction() const { return m_saveAction; }
    QAction* SaveAsAction() const { return m_saveAsAction; }
    QMenu* RecentMenu() const { return m_recentMenu; }

    // The open list file (absolute), empty when none is.
    const QString& Current() const { return m_strCurrent; }
    // Whether the rows differ from the list file (or, with none, from the empty list).
    bool Modified() const;
    // The most recent first, as QSettings keeps them.
    static QStringList RecentLists();

    // Reads pPath as veldrin-pack -T does and puts its images in the rows,
    // after asking about changes not saved. False when the list was refused
    // (the message in the status bar) or the user cancelled.
    bool Open(const QString& pPath);
    bool Save();    // to the open list file, else where the user says
    bool SaveAs();  // where the user says
    // Before the window closes: with a list file open and changed, asks
    // whether to save it; false when the user cancels (or saving failed).
    bool MayClose();
    bool AskLeaveOut(std::size_t pCount);

private:
    bool MayReplace();
    bool SaveTo(const QString& pPath);
    void Remember(const QString& pPath);
    void UpdateRecentMenu();
    void UpdateTitle();

    QWidget* m_window;
    const ResourceList& m_list;
    ListHistory& m_history;
    Replace m_replace;
    Notice m_notice;
    OpenListDialog m_openDialog;
    SaveListDialog m_saveDialog;
    UnsavedQuestion m_unsaved;
    LeaveOutQuestion m_leaveOut;
    QString m_strCurrent;
    bool m_bIncomplete = false;  // images of the open list were not found: saving would leave them out
    QAction* m_openAction = nullptr;
    QAction* m_saveAction = nullptr;
    QAction* m_saveAsAction = nullptr;
    QMenu* m_recentMenu = nullptr;
};

}  // namespace veldrin
