#include "main_window/Form1.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>

namespace nerika {

// Click of "Desktop", "MyDocuments" and "ReLoad" (index 0 to 2).
void Form1::Command2_Click(int)
{
}

// Files and folders dropped on the file list.
void Form1::List1_DragDrop(const QMimeData*)
{
}

// Files and folders dropped on the window outside its controls go to the file list's drop.
void Form1::Form_DragDrop(const QMimeData* dropped)
{
    List1_DragDrop(dropped);
}

void Form1::dragEnterEvent(QDragEnterEvent* event)
{
    event->acceptProposedAction();
}

void Form1::dragMoveEvent(QDragMoveEvent* event)
{
    event->acceptProposedAction();
}

void Form1::dropEvent(QDropEvent* event)
{
    Form_DragDrop(event->mimeData());
}

// Click of "*バージョン情報*": the about box.
void Form1::Label3_Click()
{
}

} // namespace nerika
