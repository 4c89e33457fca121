/*
 * Compares the drive chosen with the drive of the folder list's open path, and takes the choice
 * back when the folder list refuses the target.
 */
#include "toolkit/OpenChosenDrive.h"

#include <string>

#include "toolkit/DirListBox.h"
#include "toolkit/DriveListBox.h"

namespace nerika {

void openChosenDrive(DriveListBox& drives, DirListBox& folders)
{
    const std::string drive = drives.drive();
    const std::string current = folders.path();
    const std::string target = drives.driveOf(current) == drive ? current : drive;
    if (folders.setPath(target))
        return;
    drives.setDrive(drives.driveOf(folders.path()));
}

} // namespace nerika
