#include "main_window/Form1.h"

#include <QCheckBox>
#include <QLineEdit>

#include "main_window/AttributeSwitchPanel.h"
#include "change_run/ChangeRun.h"
#include "main_window/Form1ChangeRunHost.h"
#include "toolkit/DirListBox.h"
#include "toolkit/NativeString.h"

namespace nerika {

// Click of "属性変更！": the change run over the selected entries or the whole tree.
void Form1::Command1_Click()
{
    ChangeRunOptions options;
    options.currentFolder = ui.Dir1->path();
    options.wholeTree = ui.Check5->isChecked();
    if (!options.wholeTree)
        options.selectedPaths = selectedFilePaths();
    options.copyMode = ui.Check2->isChecked();
    // Text1 is the destination; its text stands for the chooser's bytes as long
    // as nothing else has written it.
    const QString destinationText = ui.Text1->text();
    options.destinationText = destinationText == fromNative(m_destinationPath) ? m_destinationPath
                                                                                : toNative(destinationText);
    options.attributeSwitches = ui.Frame1->switchValues();
    options.KeepOriginal = KeepOriginal;
    options.ExtensionFilter = ExtensionFilter;
    options.FilterMask = FilterMask;
    options.IncludeSubfolders = IncludeSubfolders;
    options.ExactMatch = ExactMatch;

    Form1ChangeRunHost host(this, ui.ProgressBar1);
    const ChangeRunResult result = ChangeRun(host, TargetFiles, FolderList, m_collector).run(options);
    OnMask = result.masks.OnMask;
    OffMask = result.masks.OffMask;
}

} // namespace nerika
