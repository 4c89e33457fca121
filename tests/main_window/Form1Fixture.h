#pragma once

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QObject>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "main_window/Form1.h"
#include "toolkit/DirListBox.h"
#include "support/TempTree.h"

namespace nerika::test {

// What the window's fields held when one RefreshFileList ended.
struct RefreshRecord {
    bool IncludeSubfolders = false;
    bool ExactMatch = false;
    int FilterMask = 0;
    std::string ExtensionFilter;

    bool operator==(const RefreshRecord&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const RefreshRecord& r)
{
    return out << "{subfolders " << r.IncludeSubfolders << ", exact " << r.ExactMatch << ", mask " << r.FilterMask
               << ", ext '" << r.ExtensionFilter << "'}";
}

// A shown main window whose folder list is opened at a small real tree, with
// every later refresh recorded.
class Form1Fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = std::make_unique<Form1>();
        form->show();
        QApplication::processEvents();
    }

    void TearDown() override { form.reset(); }

    const Form1Controls& ui() const { return form->controls(); }

    // Creates the files (relative paths) and opens the tree's root in Dir1.
    void openTree(const std::vector<std::string>& files)
    {
        for (const std::string& file : files)
            tree.addFile(file, "x");
        ASSERT_TRUE(ui().Dir1->setPath(tree.root()));
        startRecording();
    }

    // Forgets the refreshes so far and records every one from now on.
    void startRecording()
    {
        refreshes.clear();
        QObject::disconnect(m_recording);
        m_recording = QObject::connect(form.get(), &Form1::fileListRefreshed, form.get(), [this] {
            refreshes.push_back({form->includeSubfolders(), form->exactMatch(), form->filterMask(),
                                 form->extensionFilter()});
        });
    }

    int refreshCount() const { return static_cast<int>(refreshes.size()); }

    std::vector<std::string> listedNames() const
    {
        std::vector<std::string> names;
        for (int row = 0; row < form->fileListCount(); ++row)
            names.emplace_back(ui().List1Model->entry(row).name);
        return names;
    }

    std::vector<int> selectedRows() const
    {
        std::vector<int> rows;
        for (int row = 0; row < form->fileListCount(); ++row) {
            if (form->isFileListEntrySelected(row))
                rows.push_back(row);
        }
        return rows;
    }

    bool everyEntrySelected() const
    {
        return static_cast<int>(selectedRows().size()) == form->fileListCount();
    }

    TempTree tree;
    std::unique_ptr<Form1> form;
    std::vector<RefreshRecord> refreshes;

private:
    QMetaObject::Connection m_recording;
};

} // namespace nerika::test
