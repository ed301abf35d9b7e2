#include "platform/DialogService.h"

#include "platform/QtDialogService.h"

namespace {

DialogService* g_testService = nullptr;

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
