#pragma once

// Gives the keyboard focus back to the active 3D view, as panels and value controls do when they
// finish; nothing without an engine or while the program closes.
void QorFocusActiveView();
