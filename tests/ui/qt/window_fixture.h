#pragma once

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "temp_dir.h"
#include "test_files.h"
#include "ui/qt/list_files.h"
#include "ui/qt/main_window.h"

// Readable failures for Qt's texts.
inline void PrintTo(const QString& pText, std::ostream* pOut) { *pOut << '"' << pText.toStdString() << '"'; }

namespace veldrin::testing_qt {

using Texts = std::vector<std::string>;

// The common test folder, with what the window tests need on top.
class TempDir : public veldrin::test::TempDir {
public:
    QString Q(const std::string& pName) const { return QString::fromStdString((m_path / pName).string()); }

    std::filesystem::path Text(const std::string& pName, const std::string& pContent) const {
        const auto path = m_path / pName;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << pContent;
        return path;
    }
    std::filesystem::path CopyOf(const std::filesystem::path& pSource, const std::string& pName) const {
        const auto path = m_path / pName;
        std::filesystem::create_directories(path.parent_path());
        std::filesystem::copy_file(pSource, path, std::filesystem::copy_options::overwrite_existing);
        return path;
    }
    // Every name in the folder, sorted.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_path)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

inline std::filesystem::path CorpusImage(const char* pName) { return test::Corpus(std::string("pngsuite/") + pName); }

inline std::vector<unsigned char> ReadAll(const std::filesystem::path& pPath) {
    std::ifstream in(pPath, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

// Ends the test binary when a step hangs, naming the step: a deadlock must
// fail the test rather than stall the run.
class Watchdog {
public:
    Watchdog(const char* pWhat, std::chrono::seconds pLimit) : m_what(pWhat) {
        m_thread = std::thread([this, pLimit] {
            std::unique_lock lock(m_mutex);
            if (!m_done.wait_for(lock, pLimit, [this] { return m_bDisarmed; })) {
                std::fprintf(stderr, "watchdog: %s did not finish: deadlock\n", m_what);
                std::_Exit(3);
            }
        });
    }
    ~Watchdog() {
        {
            const std::lock_guard lock(m_mutex);
            m_bDisarmed = true;
        }
        m_done.notify_all();
        m_thread.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    const char* m_what;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_bDisarmed = false;
    std::thread m_thread;
};

// Every test starts as a first run: nothing remembered (qt_test_main points
// the settings at the process's own folder).
struct ForgetSettings {
    ForgetSettings() { QSettings().clear(); }
};

// The main window, reached the way a user reaches it: through its controls.
class WindowTest : public ::testing::Test {
protected:
    WindowTest() {
        // The window's questions are modal: unanswered, a test would wait for
        // ever. Marked rows are left out, as a user mostly would; tests of
        // the questions themselves answer them their own way.
        m_window.Lists().SetLeaveOutQuestion([](QWidget*, std::size_t) { return true; });
        m_window.Lists().SetUnsavedQuestion([](QWidget*, const QString&) { return ListFiles::Answer::Discard; });
        m_window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&m_window));
    }

    template <typename T>
    T* Control(const char* pName) {
        T* control = m_window.findChild<T*>(QString::fromLatin1(pName));
        EXPECT_NE(control, nullptr) << pName;
        return control;
    }
    QTableView* List() { return Control<QTableView>("imageTable"); }
    QLabel* Status() { return Control<QLabel>("statusLabel"); }
    QProgressBar* Progress() { return Control<QProgressBar>("progressBar"); }

    std::vector<std::string> ColumnTexts(int pColumn) {
        std::vector<std::string> texts;
        const QAbstractItemModel* model = List()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            texts.push_back(model->index(row, pColumn).data().toString().toStdString());
        }
        return texts;
    }
    std::vector<std::string> Names() { return ColumnTexts(0); }
    // What the status bar says for a while about dropped or refused items.
    std::string Notice() { return Control<QStatusBar>("statusBar")->currentMessage().toStdString(); }

    // Types a new instance name into row pRow's editor and commits it.
    void EditName(int pRow, const char* pName) {
        QTableView* list = List();
        list->edit(list->model()->index(pRow, 0));
        auto* editor = list->viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Delete);
        editor->insert(QString::fromUtf8(pName));  // as an input method delivers text, in any script
        QTest::keyClick(editor, Qt::Key_Return);   // the delegate commits through a queued call
        WaitUntil([&] { return list->viewport()->findChild<QLineEdit*>() == nullptr; }, 5000);
    }

    void Drop(const QList<QUrl>& pUrls) {
        QMimeData mime;
        mime.setUrls(pUrls);
        DropMime(mime);
    }
    // A drag enters the window, then drops there, as a file manager does it.
    void DropMime(const QMimeData& pMime) {
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(QPoint(20, 60), actions, &pMime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&m_window, &enter);
        QDropEvent drop(QPointF(20, 60), actions, &pMime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&m_window, &drop);
    }
    static QUrl Url(const std::filesystem::path& pPath) {
        return QUrl::fromLocalFile(QString::fromStdString(pPath.string()));
    }

    // Adds files through the Add button with the dialog answered.
    void AddThroughDialog(const QStringList& pFiles) {
        m_window.SetOpenFileDialog([pFiles](QWidget*) { return pFiles; });
        Control<QPushButton>("addButton")->click();
    }
    void AddFiles(const std::vector<std::filesystem::path>& pFiles) {
        QStringList files;
        for (const auto& file : pFiles) {
            files << QString::fromStdString(file.string());
        }
        AddThroughDialog(files);
    }

    // Presses Convert with the save dialog answered by pOutput; the path the
    // dialog was to open on is kept in m_proposed.
    void ConvertTo(const std::filesystem::path& pOutput) {
        const QString output = QString::fromStdString(pOutput.string());
        m_window.SetSaveFileDialog([this, output](QWidget*, const QString& pProposed) {
            m_proposed = pProposed;
            return output;
        });
        Control<QPushButton>("convertButton")->click();
    }

    // Runs the event loop until pDone holds or pLimit has passed.
    template <typename Predicate>
    static bool WaitUntil(Predicate pDone, int pLimitMs = 60000) {
        return QTest::qWaitFor(pDone, pLimitMs);
    }

    TempDir m_dir;
    ForgetSettings m_forgotten;
    MainWindow m_window;
    QString m_proposed;
};

}  // namespace veldrin::testing_qt
