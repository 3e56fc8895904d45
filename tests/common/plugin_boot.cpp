/*
 * Runs the start steps in a fixed order and combines their answers, so one failure makes the whole
 * start report false without skipping the later steps. Stopping goes the other way, execution
 * frame first and library last, and checks no answer.
 */
#include "plugin_boot.h"

#include "driver/exports.h"
#include "host/runtime/message_loader.h"
#include "host/runtime/plugin_loader.h"
#include "host/runtime/runtime.h"
#include "values/value_operators.h"

namespace pgntest {

bool bStartPlugin() {
    bool bOk = bExternalInitLibrary(nullptr) == 1;
    STExecutionStartBlock stBlock = tavrin::stMakeStartBlock();
    // The call stands left of && so that it still runs when bOk is already false.
    bOk = Execution(EXECUTION_START, &stBlock) == 1 && bOk;
    bOk = CommandeComposante(COMMANDE_COMPOSANTE_SET_LOADER,
                             reinterpret_cast<intptr_t>(&tavrin::nLoadStringZTM)) == 1 &&
          bOk;
    // The runtime hands over its virtual machine before it asks for the driver.
    void* hVM = tavrin::hGetModuleHandle();
    bOk = bInitVGCalcFromVM(hVM, VM_VERSION_VALEURS, VM_VERSION_VALEURS) == 1 && bOk;
    bOk = bInitVGConvFromVM(hVM, VM_VERSION_VALEURS, VM_VERSION_VALEURS) == 1 && bOk;
    return bOk;
}

void StopPlugin() {
    Execution(EXECUTION_STOP, nullptr);
    ExternalTermLibrary();
}

}  // namespace pgntest
