#pragma once

class QorQtEditPanelFactory;

// The modelling editors the side-bar pages host, made through the edit-panel factory.
void RegisterModellingEditors(QorQtEditPanelFactory& factory);
