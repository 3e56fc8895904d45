// Runtime-side objects that the plug-in only passes along or stores. Their contents belong to the
// runtime; the plug-in never looks inside them.
#pragma once

class ILibShop;
class IVMData;
class IKQForNA;
class ICollecteurTopo;
class IInformationComposante;
class IDumpMemoire;
