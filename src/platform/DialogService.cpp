/*
 * Holds two process-wide pointers, a replacement service and a font style editor, both null at
 * start; while no replacement is set, Current() falls back to one shared Qt service.
 */
#include "platform/DialogService.h"

#include "platform/QtDialogService.h"

namespace {

DialogService* g_testService = nullptr;
FontStyleEditor g_fontStyleEditor = nullptr;

}  // namespace

DialogService& DialogService::Current()
{
    static QtDialogService realDialogs;
    return g_testService ? *g_testService : realDialogs;
}

void DialogService::SetForTesting(DialogService* service)
{
    g_testService = service;
}

void DialogService::SetFontStyleEditor(FontStyleEditor editor)
{
    g_fontStyleEditor = editor;
}

FontStyleEditor DialogService::InstalledFontStyleEditor()
{
    return g_fontStyleEditor;
}
