/*
 * Defines the resource id IDR_HOSTWIZARDCONTROLS as 1.
 */
#pragma once
#define IDR_HOSTWIZARDCONTROLS 1
