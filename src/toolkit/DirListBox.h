#pragma once

#include <QListWidget>

#include <string>
#include <vector>

namespace nerika {

class IndentDelegate;

// The folder list: the open folder's ancestors from the root down, the open
// folder itself, and its subfolders one level further in, as a classic folder
// list shows them. A double-click or Enter on an entry opens that folder.
//
// The path is a native path in folder-list form: a root ends in the
// separator, no other folder does. pathChanged is raised only when the path
// really changes, by setPath or by the user opening another folder. A folder
// that the user opens and that cannot be opened is named in a message with
// why, and the highlight goes back to the open folder. Names are shown whole:
// the list scrolls sideways to the deepest, and each entry's tooltip is its
// full path.
class DirListBox : public QListWidget {
    Q_OBJECT
public:
    // Starts at the process's current working folder (the root when that
    // cannot be opened).
    explicit DirListBox(QWidget* parent = nullptr);

    const std::string& path() const noexcept { return m_path; }
    // Opens `path` (a trailing separator is dropped, except on a root).
    // Returns false, and changes and raises nothing, when the folder cannot
    // be opened or its subfolders cannot be listed. Setting the open folder
    // again changes nothing and succeeds.
    bool setPath(const std::string& path);
    // Why the last setPath failed ("path: operation: error"), "" after one that did not.
    const std::string& failure() const noexcept { return m_failure; }

    // The full path of entry `row`, "" outside the list.
    std::string entryPath(int row) const;
    // How far entry `row` is indented: 0 for the root.
    int entryLevel(int row) const;
    // The row of the open folder.
    int openFolderRow() const noexcept { return m_openRow; }

    // `path` in folder-list form: no trailing separator except on a root,
    // no doubled separators, "/" read as "\" on Windows.
    static std::string normalize(const std::string& path);
    // The root, then every folder down to `path` itself (normalized first).
    static std::vector<std::string> ancestorsOf(const std::string& path);

signals:
    void pathChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void createDelegate();
    void openRow(int row);
    void fill(const std::vector<std::string>& ancestors, const std::vector<std::string>& subfolderNames);
    void addEntry(const QString& text, const std::string& fullPath, int level);

    std::string m_path;
    std::string m_failure;
    int m_openRow = -1;
    IndentDelegate* m_delegate = nullptr;
};

} // namespace nerika
