#pragma once

namespace nerika {

class DirListBox;
class DriveListBox;

// What a change of a drive list does to the folder list beside it: opens the
// drive now chosen (the folder list's own drive keeps its open folder, any
// other opens at its root). When that drive cannot be opened, the drive list
// goes back to the drive the folder list is on, with no message; that setting
// raises the drive list's change once more, and this time the drive opens.
void openChosenDrive(DriveListBox& drives, DirListBox& folders);

} // namespace nerika
