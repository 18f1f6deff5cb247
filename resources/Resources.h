#pragma once

class QIcon;

// Registers the compiled-in resource tree (style sheet, forms and images)
// with Qt's resource system. Call it at the start of main, before anything
// reads a ":/" path; calling it again changes nothing.
void initResources();

// The application's window icon (16, 24, 32 and 48 pixels) from the tree;
// needs a QGuiApplication.
QIcon applicationIcon();
