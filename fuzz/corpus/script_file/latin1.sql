select 'été';
select 2;
