/*
 * Resource identifier that Module.cpp hands to the server's exports macro.
 */
#pragma once
#define IDR_HOSTOBJECTCONTROLS 1
