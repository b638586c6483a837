! Touchstone 2.0
[Version] 2.0
# MHz S RI R 50
[Number of Ports] 1
! comment before the block
[Begin Information]
! free text
[End Information]
[Matrix Format] Full
[Number of Frequencies] 7
[Network Data]
14.0 -0.084390494 0.031338502
14.05 0.065408094 0.35236019
14.1 0.133726855 0.243981826
14.15 0.197267203 -0.127034855
14.2 0.101755282 0.323148159
14.25 0.185019942 -0.205010906
14.3 -0.377526241 -0.088228836
[End]
