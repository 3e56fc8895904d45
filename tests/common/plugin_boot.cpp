#include "plugin_boot.h"

#include "driver/exports.h"
#include "host/runtime/message_loader.h"
#include "host/runtime/plugin_loader.h"

namespace pgntest {

bool bStartPlugin() {
    bool bOk = bExternalInitLibrary(nullptr) == 1;
    STExecutionStartBlock stBlock = tavrin::stMakeStartBlock();
    bOk = Execution(EXECUTION_START, &stBlock) == 1 && bOk;
    bOk = CommandeComposante(COMMANDE_COMPOSANTE_SET_LOADER,
                             reinterpret_cast<intptr_t>(&tavrin::nLoadStringZTM)) == 1 &&
          bOk;
    return bOk;
}

void StopPlugin() {
    Execution(EXECUTION_STOP, nullptr);
    ExternalTermLibrary();
}

}  // namespace pgntest
