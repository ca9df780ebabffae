// The stand-in's controls: the push button ("BUTTON") and static text ("STATIC").
#pragma once

void register_control_classes();
